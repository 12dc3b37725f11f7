// The bounded word read and the bounded copy that every text of the program goes through.
#include <cstring>
#include <exception>
#include <ios>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Texto.h"

namespace {

// A field with guard bytes after it, to see a write past its end.
struct CampoVigilado {
    char campo[TAM];
    char guarda[8];
};

struct CasoPalabra {
    const char* descripcion;
    std::string entrada;
    std::string guardada;
    std::string siguiente;
};

class LecturaDePalabra : public ::testing::TestWithParam<CasoPalabra> {};

TEST_P(LecturaDePalabra, GuardaLaPalabraAcotadaYDejaLaSiguiente)
{
    const CasoPalabra& caso = GetParam();
    SCOPED_TRACE(caso.descripcion);
    std::istringstream entrada(caso.entrada);
    CampoVigilado destino;
    std::memset(&destino, '#', sizeof destino);

    ASSERT_TRUE(LeerPalabra(entrada, destino.campo));

    // The stored bytes, their terminator, and nothing written past the field.
    EXPECT_EQ(std::string(destino.campo, caso.guardada.size()), caso.guardada);
    EXPECT_EQ(destino.campo[caso.guardada.size()], '\0');
    EXPECT_EQ(std::string(destino.guarda, 8), std::string(8, '#'));
    std::string siguiente;
    entrada >> siguiente;
    EXPECT_EQ(siguiente, caso.siguiente);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LecturaDePalabra,
    ::testing::Values(CasoPalabra{"una palabra", "Ana", "Ana", ""},
                      CasoPalabra{"blancos y lineas delante", "\n\n  \t\v\f\rAna\nLuis", "Ana", "Luis"},
                      CasoPalabra{"nombre con blanco", "Juan Perez", "Juan", "Perez"},
                      CasoPalabra{"99 bytes caben", std::string(99, 'a') + " x", std::string(99, 'a'), "x"},
                      CasoPalabra{"100 bytes pierden el ultimo", std::string(99, 'a') + "b x", std::string(99, 'a'),
                                  "x"},
                      CasoPalabra{"100000 bytes", std::string(99, 'a') + std::string(100000 - 99, 'b') + "\nx",
                                  std::string(99, 'a'), "x"},
                      CasoPalabra{"byte NUL dentro", std::string("a\0b c", 5), std::string("a\0b", 3), "c"},
                      CasoPalabra{"bytes altos", "\xE1\xF1\xFF z", "\xE1\xF1\xFF", "z"},
                      // The byte order mark a file saved as UTF-8 on Windows begins with.
                      CasoPalabra{"marca de orden al principio",
                                  "\xEF\xBB\xBF"
                                  "Ana Luis",
                                  "Ana", "Luis"},
                      CasoPalabra{"marca de orden y linea", "\xEF\xBB\xBF\n Ana", "Ana", ""},
                      CasoPalabra{"marca de orden y 99 bytes", "\xEF\xBB\xBF" + std::string(99, 'a') + " x",
                                  std::string(99, 'a'), "x"},
                      CasoPalabra{"marca de orden tras un blanco",
                                  " \xEF\xBB\xBF"
                                  "Ana",
                                  "\xEF\xBB\xBF"
                                  "Ana",
                                  ""},
                      CasoPalabra{"marca de orden a medias",
                                  "\xEF\xBB"
                                  "x y",
                                  "\xEF\xBB"
                                  "x",
                                  "y"},
                      CasoPalabra{"marca de orden sola a medias", "\xEF y", "\xEF", "y"},
                      // only the very first mark is none of the word: the next is its first bytes
                      CasoPalabra{"marca de orden dos veces",
                                  "\xEF\xBB\xBF\xEF\xBB\xBF"
                                  "Ana",
                                  "\xEF\xBB\xBF"
                                  "Ana",
                                  ""}));

TEST(LecturaDePalabraSinPalabra, DejaElDestinoIntactoYFallaLaEntrada)
{
    for (const char* texto : {"", "   \n\t  ", "\xEF\xBB\xBF", "\xEF\xBB\xBF \n"}) {
        std::istringstream entrada(texto);
        char destino[TAM] = "VACIO";
        EXPECT_FALSE(LeerPalabra(entrada, destino)) << '"' << texto << '"';
        EXPECT_STREQ(destino, "VACIO");
        EXPECT_TRUE(entrada.fail());
        // Once failed, later reads also leave their targets unchanged.
        entrada.clear(std::ios_base::failbit | std::ios_base::eofbit);
        EXPECT_FALSE(LeerPalabra(entrada, destino));
        EXPECT_STREQ(destino, "VACIO");
    }
}

TEST(LecturaDePalabraAlFinal, LaUltimaPalabraSeLeeYLaSiguienteLecturaFalla)
{
    std::istringstream entrada("  Pedro");
    char destino[TAM] = "VACIO";
    ASSERT_TRUE(LeerPalabra(entrada, destino));
    EXPECT_STREQ(destino, "Pedro");
    EXPECT_TRUE(entrada.eof());
    EXPECT_FALSE(LeerPalabra(entrada, destino));
    EXPECT_STREQ(destino, "Pedro");
}

TEST(LecturaDePalabraConMarca, SoloLaPrimeraLecturaDejaLaMarca)
{
    // Past the start of the input the mark's bytes are a word's bytes like any other.
    std::istringstream entrada("Ana \xEF\xBB\xBF"
                               "Luis");
    char destino[TAM];
    ASSERT_TRUE(LeerPalabra(entrada, destino));
    EXPECT_STREQ(destino, "Ana");
    ASSERT_TRUE(LeerPalabra(entrada, destino));
    EXPECT_STREQ(destino, "\xEF\xBB\xBF"
                          "Luis");
}

TEST(LecturaDePalabraConectada, VaciaLaSalidaAtadaAntesDeLeer)
{
    // A read that left the prompt in the buffer would wait on the keyboard with nothing shown.
    struct Registro : std::stringbuf {
        int vaciados = 0;
        int sync() override
        {
            ++vaciados;
            return 0;
        }
    } registro;
    std::ostream salida(&registro);
    std::istringstream entrada("Ana");
    entrada.tie(&salida);
    salida << "Intro nombre";
    char destino[TAM];
    ASSERT_TRUE(LeerPalabra(entrada, destino));
    EXPECT_EQ(registro.vaciados, 1);
}

// Input that gives its bytes and then fails with an error, as a file's buffer does when the system's
// read fails: it throws.
class EntradaQueFalla : public std::streambuf {
public:
    explicit EntradaQueFalla(std::string dados) : bytes(std::move(dados))
    {
        setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
    }

protected:
    int_type underflow() override
    {
        throw std::ios_base::failure("lectura fallida");
    }

private:
    std::string bytes;
};

struct CasoFallo {
    const char* descripcion;
    std::string antes;  // what the input gives before it fails
    bool lanza;         // the stream is set to throw on badbit
    std::string guardada;
};

class LecturaQueFalla : public ::testing::TestWithParam<CasoFallo> {};

TEST_P(LecturaQueFalla, MarcaLaEntradaMalaYNoDaPalabra)
{
    const CasoFallo& caso = GetParam();
    SCOPED_TRACE(caso.descripcion);
    EntradaQueFalla buffer(caso.antes);
    std::istream entrada(&buffer);
    if (caso.lanza) {
        entrada.exceptions(std::ios_base::badbit);
    }
    CampoVigilado destino;
    std::memset(&destino, '#', sizeof destino);
    CopiarTexto(destino.campo, "VACIO");

    bool leida = false;
    bool lanzada = false;
    try {
        leida = LeerPalabra(entrada, destino.campo);
    } catch (const std::exception&) {
        lanzada = true;
    }

    // Not a word and not the end of input: the stream is bad, and the failure reaches the caller
    // exactly when the stream was set to throw.
    EXPECT_EQ(lanzada, caso.lanza);
    EXPECT_FALSE(leida);
    EXPECT_TRUE(entrada.bad());
    // What was stored is a terminated text, and nothing is written past the field.
    EXPECT_EQ(std::string(destino.campo), caso.guardada);
    EXPECT_EQ(std::string(destino.guarda, 8), std::string(8, '#'));
}

INSTANTIATE_TEST_SUITE_P(Casos, LecturaQueFalla,
                         ::testing::Values(CasoFallo{"antes de la palabra", " \n ", false, "VACIO"},
                                           CasoFallo{"antes de la palabra, con excepciones", " \n ", true, "VACIO"},
                                           CasoFallo{"a media palabra", "  Ana", false, "Ana"},
                                           CasoFallo{"a media palabra, con excepciones", "  Ana", true, "Ana"},
                                           CasoFallo{"a media palabra larga", std::string(150, 'x'), false,
                                                     std::string(99, 'x')}));

TEST(CopiaAcotada, CopiaEnteroLoQueCabeYCortaLoDemas)
{
    CampoVigilado destino;
    std::memset(&destino, '#', sizeof destino);

    EXPECT_TRUE(CopiarTexto(destino.campo, ""));
    EXPECT_STREQ(destino.campo, "");
    EXPECT_TRUE(CopiarTexto(destino.campo, std::string(99, 'a').c_str()));
    EXPECT_EQ(std::string(destino.campo), std::string(99, 'a'));
    const std::string k150(150, 'z');
    EXPECT_FALSE(CopiarTexto(destino.campo, k150.c_str()));
    EXPECT_EQ(std::string(destino.campo), std::string(99, 'z'));
    EXPECT_EQ(std::string(destino.guarda, 8), std::string(8, '#'));

    EXPECT_TRUE(CabeEnCampo(std::string(99, 'a').c_str()));
    EXPECT_FALSE(CabeEnCampo((std::string(99, 'a') + "a").c_str()));
}

}  // namespace
