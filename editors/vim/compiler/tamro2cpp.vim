" Vim compiler file
" Compiler:	tamro2cpp
"
" :compiler tamro2cpp, then :make, translates the current template and throws
" the header away, so that its errors land in the quickfix list. It checks as
" the build's CMake function does: with --strict, and with --html when the
" buffer variable b:tamro2cpp_html is 1, or, where it is not set, when a C++
" line of the template says "% // tamro: html". The error
" format reads both forms of a template error, the four-line report and the
" FILE:LINE:COLUMN lines, error and note, that --error-format gnu prints, so it
" serves for builds that run the tool too (set makeprg to the build then).

if exists('current_compiler')
  finish
endif
let current_compiler = 'tamro2cpp'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

let s:html = get(b:, 'tamro2cpp_html', search('^\s*%\s*//\s*tamro:\s*html\s*\r\=$', 'nw') > 0)
execute 'CompilerSet makeprg=tamro2cpp\ --strict' . (s:html ? '\ --html' : '') . '\ --output\ '
      \ . (has('win32') ? 'NUL' : '/dev/null') . '\ %:S'
CompilerSet errorformat=%EParse\ error\ in\ file:\ %f,
      \%CLine\ number:\ %l,
      \%CMessage:\ %m,
      \%ZLine:\ %.%#,
      \%f:%l:%c:\ %trror:\ %m,
      \%f:%l:%c:\ %tote:\ %m,
      \%f:%l:\ %trror:\ %m,
      \%+Gtamro2cpp:\ error:\ %m

let &cpo = s:cpo_save
unlet s:cpo_save s:html
