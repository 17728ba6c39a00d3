" Vim compiler file
" Compiler:	tamro2cpp
"
" :compiler tamro2cpp, then :make, translates the current template and throws
" the header away, so that its errors land in the quickfix list. The error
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

execute 'CompilerSet makeprg=tamro2cpp\ --output\ ' . (has('win32') ? 'NUL' : '/dev/null') . '\ %:S'
CompilerSet errorformat=%EParse\ error\ in\ file:\ %f,
      \%CLine\ number:\ %l,
      \%CMessage:\ %m,
      \%ZLine:\ %.%#,
      \%f:%l:%c:\ %trror:\ %m,
      \%f:%l:%c:\ %tote:\ %m,
      \%f:%l:\ %trror:\ %m,
      \%+Gtamro2cpp:\ error:\ %m

let &cpo = s:cpo_save
unlet s:cpo_save
