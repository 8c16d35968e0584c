" velmo benches: * first on a line makes a comment line, ; a comment to
" the end of the line.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=*\ %s
setlocal comments=:*,:;
let b:undo_ftplugin = 'setlocal commentstring< comments<'
