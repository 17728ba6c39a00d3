" Vim syntax file
" Language:	tamro2cpp templates
" Files:	*.tpl
"
" The language is read a line at a time, as the tool reads it: a line whose
" first non-blank character is % is C++; $class, $member and $endclass lines
" are directives; every other line is template text, in which $ starts a
" command. Blanks are space and tab only. The C++ of % lines and of the
" commands ${...}, $raw{...} and $call{...} is highlighted as C++.

if exists('b:current_syntax')
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syntax include @cpp syntax/cpp.vim
unlet! b:current_syntax

" Every construct is one line long.
syntax sync clear
syntax sync minlines=1

" Commands of a text line. At one column the item defined last wins, so the
" catch-all for what the tool refuses comes first: an unknown command, a $ at
" the end of a line, a $| that does not end it, a command that is not closed.
syntax match tamroUnknownCommand /\$\%(\h\w*\|.\)\=/
syntax match tamroTrim /\$|$/
syntax match tamroTrim /^[ \t]*\zs\$|/
syntax match tamroEscape /\$[$%]/

" A command body ends at the brace that balances the opening one, counted with
" no regard to C++ strings or comments: the skip pattern steps over nested
" braces (four levels deep), and keepend ends any C++ item at the end.
let s:nested = '{[^{}]*}'
for s:level in range(3)
  let s:nested = '{\%([^{}]\|' . s:nested . '\)*}'
endfor
execute 'syntax region tamroExpression matchgroup=tamroDelimiter start=/\${/'
      \ 'skip=/' . s:nested . '/ end=/}/ contains=@cpp keepend oneline'
execute 'syntax region tamroExpression matchgroup=tamroCommand start=/\$\%(raw\|call\){/'
      \ 'skip=/' . s:nested . '/ matchgroup=tamroDelimiter end=/}/ contains=@cpp keepend oneline'
unlet s:nested s:level

" C++ lines. C++ syntax knows a preprocessor directive only at the start of a
" line, and the code of a C++ line starts after the %.
syntax region tamroCppLine matchgroup=tamroCppMark start=/^[ \t]*\zs%/ end=/$/
      \ contains=tamroCppPreProc,@cpp keepend oneline
syntax match tamroCppPreProc /\%(^[ \t]*%[ \t]*\)\@<=#[ \t]*\h\w*/ contained
      \ nextgroup=tamroCppIncluded skipwhite
syntax match tamroCppIncluded /"[^"]*"\|<[^>]*>/ contained

" Directives. The keywords are prefixes, as for the tool: $classes opens the
" class es. What the tool would refuse after the names is an error.
syntax match tamroDirective /^[ \t]*\zs\$class/ nextgroup=tamroClassName skipwhite
syntax match tamroClassName /[^ \t]\+/ contained
      \ nextgroup=tamroInheritance,tamroNameError skipwhite
syntax match tamroInheritance /:\ze[ \t]*[^ \t]/ contained nextgroup=tamroParentName skipwhite
syntax match tamroParentName /[^ \t]\+/ contained nextgroup=tamroTrailingError skipwhite
syntax match tamroNameError /\%(:[ \t]*[^ \t]\)\@![^ \t].*/ contained

syntax match tamroDirective /^[ \t]*\zs\$member/ nextgroup=tamroMemberClass skipwhite
syntax match tamroMemberClass /[^ \t]\+/ contained nextgroup=tamroMemberName skipwhite
syntax match tamroMemberName /[^ \t]\+/ contained nextgroup=tamroTrailingError skipwhite
syntax match tamroTrailingError /[^ \t].*/ contained

syntax match tamroDirective /^[ \t]*\zs\$endclass/ nextgroup=tamroIgnored
syntax match tamroIgnored /.*/ contained

" A class directive without its name, a member directive without both names.
syntax match tamroIncomplete /^[ \t]*\zs\$class\ze[ \t]*$/
syntax match tamroIncomplete /^[ \t]*\zs\$member\ze\%([ \t]*[^ \t]\+\)\=[ \t]*$/
      \ nextgroup=tamroMemberClass skipwhite

highlight default link tamroDirective Statement
highlight default link tamroClassName Type
highlight default link tamroParentName Type
highlight default link tamroMemberClass Type
highlight default link tamroMemberName Identifier
highlight default link tamroInheritance Delimiter
highlight default link tamroIgnored Comment
highlight default link tamroCppMark PreProc
highlight default link tamroCppPreProc PreProc
highlight default link tamroCppIncluded String
highlight default link tamroDelimiter Delimiter
highlight default link tamroCommand Statement
highlight default link tamroEscape Special
highlight default link tamroTrim Operator
highlight default link tamroUnknownCommand Error
highlight default link tamroNameError Error
highlight default link tamroTrailingError Error
highlight default link tamroIncomplete Error

let b:current_syntax = 'tamro'

let &cpo = s:cpo_save
unlet s:cpo_save
