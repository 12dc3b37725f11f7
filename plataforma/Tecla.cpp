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

// After ESC [ or ESC O (from 'bytes', the Escape): parameter bytes (0x30 to 0x3F) go on, and after
// ESC [ intermediate bytes (0x20 to 0x2F) too, up to the bound; a final byte (0x40 to 0x7E), or any
// other, ends it. Terminals send F1 to F4 with a modifier as SS3 with parameters, ESC O 1 ; 5 P.
Pulsacion Secuencia(const unsigned char* bytes, int leidos, int limite)
{
    const unsigned char ultimo = bytes[leidos - 1];
    const unsigned char menor = bytes[1] == '[' ? 0x20 : 0x30;
    const bool sigue = leidos == 2 || (ultimo >= menor && ultimo <= 0x3F);
    return sigue && leidos < limite ? Pulsacion::Sigue : Pulsacion::Entera;
}

// An Escape's press from 'bytes', the Escape, with 'limite' bytes at most.
Pulsacion TrasEscape(const unsigned char* bytes, int leidos, int limite)
{
    if (leidos == 1) {
        return Pulsacion::Sigue;
    }
    if (bytes[1] == '[' || bytes[1] == 'O') {
        return Secuencia(bytes, leidos, limite);
    }
    return Letra(bytes + 1, leidos - 1);
}

}  // namespace

Pulsacion Clasificar(const unsigned char* bytes, int leidos)
{
    if (bytes[0] != kEscape) {
        return Letra(bytes, leidos);
    }
    // Alt with a key that is itself an Escape's, as some terminals send Alt and an arrow: ESC ESC [ A.
    if (leidos >= 2 && bytes[1] == kEscape) {
        return TrasEscape(bytes + 1, leidos - 1, kLargoDeUnaPulsacion - 1);
    }
    return TrasEscape(bytes, leidos, kLargoDeUnaPulsacion);
}
