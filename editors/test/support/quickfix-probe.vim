" Reads the lines of the file $TAMRO_ERRORS into the quickfix list with the
" tamro2cpp compiler's error format and writes to $TAMRO_PROBE_RESULT a JSON
" object with the compiler's makeprg and, for each valid entry, its file
" name, line number, column, type and text.
" With $TAMRO_BUFFER_HTML set, the buffer asks for --html (or not) first.
if exists('$TAMRO_BUFFER_HTML')
  let b:tamro2cpp_html = str2nr($TAMRO_BUFFER_HTML)
endif
compiler! tamro2cpp
execute 'cgetfile ' . fnameescape($TAMRO_ERRORS)
let s:entries = filter(getqflist(), 'v:val.valid')
call map(s:entries, '[bufname(v:val.bufnr), v:val.lnum, v:val.col, v:val.type, trim(v:val.text)]')
call writefile([json_encode({'makeprg': &makeprg, 'entries': s:entries})], $TAMRO_PROBE_RESULT)
qall!
