" velmo part scripts and benches.
autocmd BufRead,BufNewFile *.velmo setfiletype velmo
autocmd BufRead,BufNewFile *.cir setfiletype velmo-bench
