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

bool LeerPalabra(std::istream& entrada, char (&destino)[TAM])
{
    // The sentry flushes the tied output (so the prompt shows first) and skips leading white space,
    // exactly as formatted extraction does; it fails the stream when input has ended, and marks it bad
    // (thrown on if the stream is set to throw) when the input fails with an error.
    std::istream::sentry centinela(entrada);
    if (!centinela) {
        return false;
    }
    const std::ctype<char>& tipos = std::use_facet<std::ctype<char>>(entrada.getloc());
    std::streambuf* origen = entrada.rdbuf();
    using Rasgos = std::char_traits<char>;

    int guardados = 0;
    Rasgos::int_type c = Rasgos::eof();
    try {
        c = origen->sgetc();
        // Past the field's capacity the word is still consumed, byte by byte and without storing, so that
        // memory stays constant however long the word is and the next read starts at the next word.
        while (!Rasgos::eq_int_type(c, Rasgos::eof()) && !tipos.is(std::ctype_base::space, Rasgos::to_char_type(c))) {
            if (guardados < TAM - 1) {
                destino[guardados++] = Rasgos::to_char_type(c);
            }
            c = origen->snextc();
        }
    } catch (...) {
        // A buffer that fails part way through a word fails the stream as extraction does: bad, and
        // thrown on when the stream is set to throw. What was stored so far stays a terminated text.
        destino[guardados] = '\0';
        entrada.setstate(std::ios_base::badbit);
        return false;
    }
    destino[guardados] = '\0';
    if (Rasgos::eq_int_type(c, Rasgos::eof())) {
        entrada.setstate(std::ios_base::eofbit);
    }
    return true;
}
