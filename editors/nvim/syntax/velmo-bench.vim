" Vim syntax file for velmo benches (.cir): SPICE-flavoured lines of
" parts, elements, stimuli and checks.
if exists('b:current_syntax')
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

syntax case ignore

syntax keyword velmoBenchKeyword at defined edges log match min max cross rising falling both from to
syntax keyword velmoBenchKeyword before after expect write read ack nack mosi miso
syntax keyword velmoBenchSource pulse sin exp pwl dc ac dec oct lin
syntax keyword velmoBenchLevel x z
syntax match velmoBenchParams "\<PARAMS:"
syntax match velmoBenchOption "[^ \t=();,"]\+\ze\s*="
syntax match velmoBenchSignal "\<[VI]\ze("
syntax match velmoBenchNumber "\([^ \t(),=]\)\@<![+-]\=\(0x\x\+\|0b[01]\+\|\(\d\+\(\.\d*\)\=\|\.\d\+\)\(e[+-]\=\d\+\)\=\a*%\=\)\ze\([ \t=();,"]\|$\)"
syntax region velmoBenchBytes matchgroup=Delimiter start="\(\S\)\@<!\[" end="\]" end="$" contains=velmoBenchHex,velmoBenchFault oneline
syntax match velmoBenchHex "\x\+" contained
syntax match velmoBenchFault "!\(parity\|framing\)" contained
syntax match velmoBenchEscape "\\\(x\x\x\|.\)" contained
syntax region velmoBenchString start=+"+ skip=+\\\\\|\\"+ end=+"+ end=+$+ contains=velmoBenchEscape oneline

" The first word says what a line is; one the bench reader does not know is
" an error. Later definitions win, so the known words come after.
syntax match velmoBenchError "^\s*\zs[^ \t*+;]\S*"
syntax match velmoBenchPart "^\s*\zsX[^ \t=();,"]*" nextgroup=velmoBenchScript skipwhite
syntax match velmoBenchScript "[^ \t=();,"]\+\.velmo\>" contained
syntax match velmoBenchElement "^\s*\zs[RCLVIEGFHSD][^ \t=();,"]*"
syntax match velmoBenchCommand "^\s*\zs\.\(tran\|op\|ac\|print\|param\|step\|meas\|measure\|opendrain\|opensource\|bus\|level\|clock\|pattern\|pulse\|pullup\|pulldown\|control\|check\|dac\|adc\|i2cmaster\|i2c\|spimaster\|spi\|uartport\|uart\|probe\|save\|tdscale\|timescale\|model\|ic\|options\|option\|include\|inc\|lib\|endl\|endc\|global\)\>"
syntax match velmoBenchTitle "^\s*\zs\.title\>.*$" contains=velmoBenchComment
" A first line that starts as no command, comment or element card is the
" deck's title, as in every SPICE deck.
syntax match velmoBenchDeckTitle "\%1l\%(\s*[.*+;$]\|\s*$\|\s*[XxRrCcLlVvIiEeGgFfHhSsDd]\S*\s\+\S\+\s\+\S\)\@!.*$"
syntax match velmoBenchContinuation "^\s*\zs+"
syntax match velmoBenchComment ";.*$"
syntax match velmoBenchComment "^\s*\*.*$"
" Nothing after .end is read.
syntax region velmoBenchUnread matchgroup=velmoBenchCommand start="^\s*\zs\.end\>" end="\%$"

highlight default link velmoBenchKeyword Keyword
highlight default link velmoBenchSource Function
highlight default link velmoBenchLevel Constant
highlight default link velmoBenchParams Keyword
highlight default link velmoBenchOption Identifier
highlight default link velmoBenchSignal Function
highlight default link velmoBenchNumber Number
highlight default link velmoBenchHex Number
highlight default link velmoBenchFault SpecialChar
highlight default link velmoBenchEscape SpecialChar
highlight default link velmoBenchString String
highlight default link velmoBenchError Error
highlight default link velmoBenchPart Type
highlight default link velmoBenchScript Underlined
highlight default link velmoBenchElement Type
highlight default link velmoBenchCommand Statement
highlight default link velmoBenchTitle String
highlight default link velmoBenchDeckTitle Title
highlight default link velmoBenchContinuation Special
highlight default link velmoBenchComment Comment
highlight default link velmoBenchUnread Comment

let b:current_syntax = 'velmo-bench'
let &cpo = s:cpo_save
unlet s:cpo_save
