" Vim syntax file for velmo part scripts (.velmo).
" Words are not case-sensitive; names hold letters, digits, _ and $.
if exists('b:current_syntax')
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

syntax case ignore
syntax iskeyword @,48-57,_,$

syntax keyword velmoConditional IF THEN ELIF ELSEIF ELSE ENDIF SWITCH CASE DEFAULT ENDSW
syntax keyword velmoRepeat WHILE WEND ENDWHILE FOR TO STEP NEXT REPEAT UNTIL
syntax keyword velmoStatement END STOP GOTO BREAK CONTINUE LET PRINT WAIT SLEEP SEND
syntax keyword velmoStatement CALLBACK TIMER AFTER AT EVERY DATA READ RESTORE SEED ABORT
syntax keyword velmoHandler ON BOOT EVENT ENDON MAP ENDMAP
syntax keyword velmoBus I2C SPI UART ADDRESS REGISTERS BAUD
syntax keyword velmoType PIN INTEGER FLOAT REAL BOOL BOOLEAN STRING NPROP IPROP TPROP NODE CONTROL POWER ALIAS
syntax keyword velmoOperator AND OR NOT MOD
syntax keyword velmoConstant TRUE FALSE ACTIVE INACTIVE T F PI
syntax keyword velmoDrive SHI SLO WHI WLO FLT
syntax keyword velmoEdge POSEDGE NEGEDGE FT TF TT FF
syntax keyword velmoPredefined EVTID REALTIME EVTTIME TDSCALE RANDOM YEAR MONTH DAY HOUR MINUTE SECOND WEEKDAY
syntax keyword velmoPredefined I2CREG I2CDATA I2CRW SPIIN SPIOUT SPICOUNT UARTDATA
syntax match velmoEvent "\<EI_\w\+\>"
" INT and TIME are both a declaration and a function or value.
syntax match velmoType "\<INT\>\(\s*(\)\@!"
syntax match velmoType "\(^\|:\)\s*\zsTIME\ze\s\+\h"
syntax match velmoPredefined "\<TIME\>\(\s\+\h\)\@!"
syntax match velmoFunction "\<\(ABS\|SQRT\|EXP\|LOG10\|LOG\|SIN\|COS\|TAN\|ASIN\|ACOS\|ATAN\|DEG\|RAD\|INT\|ROUND\|FRAC\|MIN\|MAX\|POW\|LIMIT\|ASC\|CHR\|LEN\|SUBSTR\|ADC\|DAC\|BCD\|BIN\|BIT\|V\|I\)\ze\s*("

" A suffix counts only when no letter, digit or _ follows it; 2..5 is a
" range, not 2. and .5.
syntax match velmoNumber "\<\d\+\(\.\.\@!\d*\)\=\(e[+-]\=\d\+\)\=\(\(meg\|[tgkmunpf]\)s\=\|s\)\=\>"
syntax match velmoNumber "\.\@<!\.\d\+\(e[+-]\=\d\+\)\=\(\(meg\|[tgkmunpf]\)s\=\|s\)\=\>"
syntax match velmoNumber "\<\(\$\|0x\)\x\+\>"
syntax match velmoNumber "\<0b[01]\+\>"
syntax match velmoNumber "\([[:alnum:]_$)\]"]\)\@<!%[01]\+\>"

syntax match velmoLabel "^\s*\zs\h[[:alnum:]_$]*\ze\s*:"
syntax match velmoEscape "\\." contained
syntax region velmoString start=+"+ skip=+\\\\\|\\"+ end=+"+ end=+$+ contains=velmoEscape oneline
syntax match velmoComment "'.*$"
syntax match velmoComment "//.*$"
syntax match velmoComment "\<REM\>.*$"
syntax match velmoComment "^\s*\*.*$"

highlight default link velmoConditional Conditional
highlight default link velmoRepeat Repeat
highlight default link velmoStatement Statement
highlight default link velmoHandler Keyword
highlight default link velmoBus Keyword
highlight default link velmoType Type
highlight default link velmoOperator Operator
highlight default link velmoConstant Constant
highlight default link velmoDrive Constant
highlight default link velmoEdge Constant
highlight default link velmoEvent Constant
highlight default link velmoPredefined Identifier
highlight default link velmoFunction Function
highlight default link velmoNumber Number
highlight default link velmoLabel Label
highlight default link velmoEscape SpecialChar
highlight default link velmoString String
highlight default link velmoComment Comment

let b:current_syntax = 'velmo'
let &cpo = s:cpo_save
unlet s:cpo_save
