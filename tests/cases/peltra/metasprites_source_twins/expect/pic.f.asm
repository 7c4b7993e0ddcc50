; PELTRA: pic.f, 48 bytes
; INCLUDE "pic.f.asm" inside a SECTION. It INCLUDEs "pic.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "pic.inc"
pic_font::
	DB $58,$37,$e7,$14,$63,$fe,$63,$c5,$0b,$ef,$b4,$f0,$d3,$e0,$86,$10
	DB $5d,$3f,$68,$15,$cb,$c4,$45,$d3,$ab,$c4,$9f,$4a,$76,$f5,$a6,$48
	DB $5b,$30,$47,$3b,$9f,$ca,$13,$f3,$bb,$df,$e1,$cb,$df,$4d,$65,$92
