; Sends a Super Game Boy border made by PELTRA --sgb-border (border.f, the
; tiles; border.m, the PCT_TRN block) and then shows a game screen of
; stripes: colour 1 and colour 3 rows of palette 0, which PAL01 sets.
; The screen is on at the start (no boot ROM runs before it).
SECTION "header", ROM0[$100]
    nop
    jp Start
    ds $150 - @, 0              ; the cartridge header: dorn_vik --sgb fills it in

SECTION "main", ROM0
Start:
    di
    ld sp, $FFFE
    ld b, 4                     ; the Super Game Boy takes packets a while after the start
    call WaitFrames
    ld hl, MaskFreeze           ; the screen frozen while the transfers show their data
    call SendPacket
    ld hl, BorderTiles          ; tiles $00-$7F
    ld de, ChrTrnLow
    call Transfer
    ld hl, BorderTiles + $1000  ; tiles $80-$FF
    ld de, ChrTrnHigh
    call Transfer
    ld hl, BorderMap            ; the map, its 29th row and palettes 4-6
    ld de, PctTrn
    call Transfer
    ; The game's screen: character 0 in stripes, all over the map.
    call ScreenOff
    ld hl, $8000
    ld b, 4
.stripes
    ld a, $FF
    ld [hl+], a                 ; a row of colour 1
    xor a
    ld [hl+], a
    ld a, $FF
    ld [hl+], a                 ; a row of colour 3
    ld [hl+], a
    dec b
    jr nz, .stripes
    ld hl, $9800
    ld bc, $400
.map
    xor a
    ld [hl+], a
    dec bc
    ld a, b
    or c
    jr nz, .map
    ld a, $91
    ldh [$FF40], a
    ld hl, Pal01
    call SendPacket
    ld hl, MaskCancel
    call SendPacket
.forever
    jr .forever

; Copies 4,096 bytes from HL to the characters at $8000, shows them as
; characters 0-255 in rows of 20 cells (what the transfer reads), and
; sends the packet at DE.
Transfer:
    push de
    call ScreenOff
    ld de, $8000
    ld bc, $1000
    call Copy
    ld hl, $9800
    xor a
    ld c, 13
.row
    ld b, 20
.cell
    ld [hl+], a
    inc a
    dec b
    jr nz, .cell
    ld de, 12                   ; the rest of the map's row of 32
    add hl, de
    dec c
    jr nz, .row
    ld a, $E4                   ; colours 0-3 as themselves
    ldh [$FF47], a
    ld a, $91                   ; screen on, characters at $8000, map at $9800
    ldh [$FF40], a
    pop hl
    ; falls through

; Sends the 16-byte packet at HL through P1, then waits 4 frames.
SendPacket:
    xor a                       ; the reset pulse
    ldh [$FF00], a
    ld a, $30
    ldh [$FF00], a
    ld b, 16
.byte
    ld a, [hl+]
    ld d, a
    ld e, 8
.bit
    ld a, $10                   ; a 1: P15 low
    bit 0, d
    jr nz, .send
    ld a, $20                   ; a 0: P14 low
.send
    ldh [$FF00], a
    ld a, $30
    ldh [$FF00], a
    srl d
    dec e
    jr nz, .bit
    dec b
    jr nz, .byte
    ld a, $20                   ; the stop bit, a 0
    ldh [$FF00], a
    ld a, $30
    ldh [$FF00], a
    ld b, 4
    ; falls through

; Waits for B frames to start (the screen on).
WaitFrames:
.leave
    ldh a, [$FF44]
    cp 144
    jr z, .leave
.reach
    ldh a, [$FF44]
    cp 144
    jr nz, .reach
    dec b
    jr nz, WaitFrames
    ret

ScreenOff:
    ldh a, [$FF44]              ; in the vertical blank
    cp 144
    jr c, ScreenOff
    xor a
    ldh [$FF40], a
    ret

Copy:                           ; BC bytes from HL to DE
    ld a, [hl+]
    ld [de], a
    inc de
    dec bc
    ld a, b
    or c
    jr nz, Copy
    ret

MaskFreeze: db $B9, 1           ; MASK_EN (command $17, 1 packet): freeze
    ds 14, 0
MaskCancel: db $B9, 0           ; MASK_EN: cancel
    ds 14, 0
ChrTrnLow:  db $99, 0           ; CHR_TRN (command $13): tiles $00-$7F
    ds 14, 0
ChrTrnHigh: db $99, 1           ; CHR_TRN: tiles $80-$FF
    ds 14, 0
PctTrn:     db $A1, 0           ; PCT_TRN (command $14)
    ds 14, 0
; PAL01 (command $00): colour 0 (the backdrop) white, palette 0's colours
; 1-3 red, green and blue, palette 1's left black.
Pal01:      db $01
    dw $7FFF, $001F, $03E0, $7C00, 0, 0, 0
    db 0

SECTION "border", ROM0
; The transfers read 4,096 bytes each: past the tiles, whatever follows,
; which no map entry shows.
BorderTiles:
    INCBIN "border.f"
BorderMap:
    INCBIN "border.m"
    ds $1000, 0
