// The key's grammar on the bytes of a terminal's input, with no terminal: which of them one press takes.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "Tecla.h"

namespace {

// The bytes that reach the pause at once, and the press they begin.
struct CasoPulsacion {
    const char* descripcion;
    std::string entrada;
    int tomados;                   // the bytes of the press
    bool esperaElMomento = false;  // after them the press still goes on, and is whole once the moment passes
};

// A failed case names its description, not its bytes.
void PrintTo(const CasoPulsacion& caso, std::ostream* salida)
{
    *salida << caso.descripcion;
}

class Gramatica : public ::testing::TestWithParam<CasoPulsacion> {};

// Asked byte after byte, as the pause reads them, the grammar ends the press where the key ends; where
// the input ends first, it still waits for more.
TEST_P(Gramatica, UnaPulsacionTomaLosBytesDeUnaTecla)
{
    const CasoPulsacion& caso = GetParam();
    SCOPED_TRACE(caso.descripcion);
    const auto* const bytes = reinterpret_cast<const unsigned char*>(caso.entrada.data());
    const int hay = static_cast<int>(caso.entrada.size());
    int leidos = 1;
    Pulsacion pulsacion = Clasificar(bytes, leidos);
    while (pulsacion == Pulsacion::Sigue && leidos < hay) {
        ASSERT_LT(leidos, kLargoDeUnaPulsacion);
        pulsacion = Clasificar(bytes, ++leidos);
    }
    EXPECT_EQ(leidos, caso.tomados);
    EXPECT_EQ(pulsacion == Pulsacion::Sigue, caso.esperaElMomento);
}

const char kPegado[] = "echo linea-uno\recho linea-dos\recho linea-tres\recho linea-cuatro\r";

INSTANTIATE_TEST_SUITE_P(
    Casos, Gramatica,
    ::testing::Values(
        CasoPulsacion{"una letra", "x", 1}, CasoPulsacion{"dos letras", "xy", 1},
        CasoPulsacion{"doscientas letras", std::string(200, 'x'), 1},
        CasoPulsacion{"cuatro lineas pegadas", kPegado, 1}, CasoPulsacion{"letra de dos bytes y otra", "\xc3\xb1x", 2},
        CasoPulsacion{"letras de dos bytes seguidas", "\xc3\xa9t\xc3\xa9", 2},
        CasoPulsacion{"letra que empieza por C2", "\xc2\xbf", 2},
        CasoPulsacion{"letra de tres bytes", "\xe2\x82\xacx", 3},
        CasoPulsacion{"letra que empieza por E0", "\xe0\xa4\x85", 3},
        CasoPulsacion{"letra de cuatro bytes", "\xf0\x9f\x98\x80x", 4},
        CasoPulsacion{"letra a medias", "\xe2\x82", 2, true}, CasoPulsacion{"letra rota por otra", "\xe2xy", 2},
        CasoPulsacion{"Escape solo", "\x1b", 1, true}, CasoPulsacion{"flecha y una letra", "\x1b[Ax", 3},
        CasoPulsacion{"flecha y otra", "\x1b[A\x1b[B", 3}, CasoPulsacion{"CSI a medias", "\x1b[", 2, true},
        CasoPulsacion{"F5 y una letra", "\x1b[15~x", 5}, CasoPulsacion{"CSI con arroba", "\x1b[@x", 3},
        CasoPulsacion{"CSI con byte intermedio", "\x1b[2 qx", 5},
        CasoPulsacion{"CSI roto por un control", "\x1b[1\x03x", 4},
        CasoPulsacion{"CSI sin fin, cortado a 32 bytes tras el Escape", "\x1b[" + std::string(40, '1') + "x",
                      kLargoDeUnaPulsacion},
        CasoPulsacion{"F1 (SS3) y una letra", "\x1bOPx", 3}, CasoPulsacion{"SS3 a medias", "\x1bO", 2, true},
        CasoPulsacion{"Alt y una letra", "\x1bxy", 2}, CasoPulsacion{"Alt y Escape", "\x1b\x1b", 2, true},
        // Alt with a key that is a sequence, as PuTTY and rxvt send Alt+Up
        CasoPulsacion{"Alt y flecha", "\x1b\x1b[Ax", 4}, CasoPulsacion{"Alt y F1 (SS3)", "\x1b\x1bOPx", 4},
        CasoPulsacion{"Alt y CSI sin fin, cortado a 32 bytes tras el primer Escape",
                      "\x1b\x1b[" + std::string(40, '1') + "x", kLargoDeUnaPulsacion},
        CasoPulsacion{"Alt y Escape y una letra", "\x1b\x1bxy", 3}, CasoPulsacion{"Alt y Alt", "\x1b\x1b\x1bx", 3},
        // SS3 with a modifier's parameters, as xterm sends Ctrl+F1
        CasoPulsacion{"Ctrl+F1 (SS3 con parametros)", "\x1bO1;5Px", 6}, CasoPulsacion{"SS3 roto", "\x1bO\x03x", 3},
        // keys with modifiers, whose parameters the ';' separates
        CasoPulsacion{"Ctrl+Izquierda", "\x1b[1;5Dx", 6}, CasoPulsacion{"Mayusculas+F5", "\x1b[15;2~x", 7},
        CasoPulsacion{"Ctrl+Alt+Mayusculas+Arriba", "\x1b[1;8Ax", 6},
        CasoPulsacion{"Alt+Mayusculas+letra",
                      "\x1b"
                      "Ax",
                      2},
        CasoPulsacion{"Alt+enie", "\x1b\xc3\xb1x", 3}));

}  // namespace
