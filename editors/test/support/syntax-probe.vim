" Reports the syntax of the file in the current buffer, for the tests: reads
" the probes from the JSON file $TAMRO_PROBES (a list of [line, column], both
" from 1; a column of 0 asks for every column of the line) and writes to
" $TAMRO_PROBE_RESULT a JSON object with the buffer's filetype and, for each
" probe, the name of the syntax item, of the group it links to and of the
" group at the end of its links (for a whole line, those of every column).
function! s:Names(line, column) abort
  let id = synID(a:line, a:column, 1)
  let name = synIDattr(id, 'name')
  let link = name ==# '' ? '' : matchstr(execute('highlight ' . name), 'links to \zs\w\+')
  return [name, link, synIDattr(synIDtrans(id), 'name')]
endfunction

let s:results = []
for [s:line, s:column] in json_decode(join(readfile($TAMRO_PROBES), "\n"))
  if s:column == 0
    call add(s:results, map(range(1, len(getline(s:line))), 's:Names(s:line, v:val)'))
  else
    call add(s:results, s:Names(s:line, s:column))
  endif
endfor
call writefile([json_encode({'filetype': &filetype, 'probes': s:results})], $TAMRO_PROBE_RESULT)
qall!
