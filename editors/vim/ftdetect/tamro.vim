" Templates of tamro2cpp. Vim's own rules give *.tpl to another template
" language; this file runs after them and sets the type outright.
autocmd BufNewFile,BufRead *.tpl set filetype=tamro
