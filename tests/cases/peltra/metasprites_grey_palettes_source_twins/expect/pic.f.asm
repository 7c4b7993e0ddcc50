; PELTRA: pic.f, 48 bytes
; INCLUDE "pic.f.asm" inside a SECTION. It INCLUDEs "pic.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "pic.inc"
pic_font::
	DB $5e,$3c,$6d,$5e,$dd,$7d,$c0,$77,$92,$04,$21,$82,$d6,$0d,$79,$1a
	DB $21,$79,$02,$1b,$20,$30,$bc,$bf,$10,$1b,$77,$7f,$a0,$bc,$48,$cd
	DB $62,$62,$89,$89,$32,$32,$30,$30,$a4,$a4,$75,$75,$e8,$e8,$0b,$0b
