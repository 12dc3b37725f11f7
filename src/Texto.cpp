#include "Texto.h"

#include <locale>
#include <streambuf>

bool CopiarTexto(char (&destino)[TAM], const char* origen)
{
    int i = 0;
    for (; i < TAM - 1 && origen[i] != '\0'; ++i) {
        destino[i] = origen[i];
    }
    destino[i] = '\0';
    return origen[i] == '\0';
}

bool CabeEnCampo(const char* texto)
{
    for (int i = 0; i < TAM; ++i) {
        if (texto[i] == '\0') {
            return true;
        }
    }
    return false;
}

namespace {

// The UTF-8 byte order mark, which Windows editors put at the start of a text file saved as UTF-8.
const char MARCA_DE_ORDEN[] = "\xEF\xBB\xBF";
const int LARGO_DE_MARCA = sizeof MARCA_DE_ORDEN - 1;

}  // namespace

bool LeerPalabra(std::istream& entrada, char (&destino)[TAM])
{
    // The sentry flushes the tied output (so the prompt shows first) and fails a stream that has
    // already failed; white space is skipped below, after the mark a file may begin with.
    std::istream::sentry centinela(entrada, true);
    if (!centinela) {
        return false;
    }
    const std::ctype<char>& tipos = std::use_facet<std::ctype<char>>(entrada.getloc());
    std::streambuf* origen = entrada.rdbuf();
    using Rasgos = std::char_traits<char>;
    const auto esBlanco = [&tipos](Rasgos::int_type c) {
        return !Rasgos::eq_int_type(c, Rasgos::eof()) && tipos.is(std::ctype_base::space, Rasgos::to_char_type(c));
    };

    int guardados = 0;
    Rasgos::int_type c = Rasgos::eof();
    try {
        c = origen->sgetc();
        // A byte order mark is not text. Every read stops at the blank after its word, so only the
        // first read of an input starts right where a mark can be: at the very start of the input.
        // The first bytes of a mark cut short are the first word's first bytes.
        int deMarca = 0;
        while (deMarca < LARGO_DE_MARCA && Rasgos::eq_int_type(c, Rasgos::to_int_type(MARCA_DE_ORDEN[deMarca]))) {
            ++deMarca;
            c = origen->snextc();
        }
        if (deMarca < LARGO_DE_MARCA) {
            for (; guardados < deMarca; ++guardados) {
                destino[guardados] = MARCA_DE_ORDEN[guardados];
            }
        }
        if (guardados == 0) {
            while (esBlanco(c)) {
                c = origen->snextc();
            }
        }
        // Past the field's capacity the word is still consumed, byte by byte and without storing, so that
        // memory stays constant however long the word is and the next read starts at the next word.
        while (!Rasgos::eq_int_type(c, Rasgos::eof()) && !esBlanco(c)) {
            if (guardados < TAM - 1) {
                destino[guardados++] = Rasgos::to_char_type(c);
            }
            c = origen->snextc();
        }
    } catch (...) {
        // A buffer that fails part way through fails the stream as extraction does: bad, and thrown
        // on when the stream is set to throw. What was stored so far stays a terminated text.
        if (guardados > 0) {
            destino[guardados] = '\0';
        }
        entrada.setstate(std::ios_base::badbit);
        return false;
    }
    if (guardados == 0) {
        // No word before the end of input: the target stays as it was, and the stream fails.
        entrada.setstate(std::ios_base::eofbit | std::ios_base::failbit);
        return false;
    }
    destino[guardados] = '\0';
    if (Rasgos::eq_int_type(c, Rasgos::eof())) {
        entrada.setstate(std::ios_base::eofbit);
    }
    return true;
}
