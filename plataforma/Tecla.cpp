// The key's grammar, with no reading in it: the pause reads a byte at a time and asks it.
#include "Tecla.h"

namespace {

const unsigned char kEscape = 0x1B;

// How many bytes the UTF-8 letter that 'primero' begins has; 1 for any byte that begins none.
int LargoDeLetra(unsigned char primero)
{
    if (primero >= 0xC2 && primero <= 0xDF) {
        return 2;
    }
    if (primero >= 0xE0 && primero <= 0xEF) {
        return 3;
    }
    if (primero >= 0xF0 && primero <= 0xF4) {
        return 4;
    }
    return 1;
}

Pulsacion Letra(const unsigned char* bytes, int leidos)
{
    const bool continua = leidos == 1 || (bytes[leidos - 1] & 0xC0U) == 0x80U;
    return continua && leidos < LargoDeLetra(bytes[0]) ? Pulsacion::Sigue : Pulsacion::Entera;
}

// After ESC [: parameter bytes (0x30 to 0x3F) and intermediate bytes (0x20 to 0x2F) go on, up to the
// bound; a final byte (0x40 to 0x7E), or any other, ends it.
Pulsacion Csi(const unsigned char* bytes, int leidos)
{
    const unsigned char ultimo = bytes[leidos - 1];
    const bool sigue = leidos == 2 || (ultimo >= 0x20 && ultimo <= 0x3F);
    return sigue && leidos < kLargoDeUnaPulsacion ? Pulsacion::Sigue : Pulsacion::Entera;
}

}  // namespace

Pulsacion Clasificar(const unsigned char* bytes, int leidos)
{
    if (bytes[0] != kEscape) {
        return Letra(bytes, leidos);
    }
    if (leidos == 1) {
        return Pulsacion::Sigue;
    }
    if (bytes[1] == '[') {
        return Csi(bytes, leidos);
    }
    if (bytes[1] == 'O') {
        return leidos == 2 ? Pulsacion::Sigue : Pulsacion::Entera;
    }
    return Letra(bytes + 1, leidos - 1);
}
