// The program on a pseudo-terminal: the pause shows its prompt on the report's line, waits for one
// key with echo off, takes the bytes of one key however they arrive, and leaves the terminal's
// settings exactly as it found them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Terminal.h"

#include <csignal>
#include <fcntl.h>

namespace {

TEST_F(Terminal, LaPausaEsperaUnaTeclaSinEcoYDejaElTerminalComoEstaba)
{
    Arrancar();
    LlegarALaPausa();

    // Still there, waiting, with echo and line editing off while it waits.
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    pty.SigueEsperando(pty.hijo);

    pty.Teclear("x");
    ComprobarFin();
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
}

// A parent may leave the terminal non-blocking; the pause still waits for a key. The flag is set
// while the program is blocked reading the search word, so that only the pause meets it.
TEST_F(Terminal, ConLaEntradaSinBloqueoLaPausaEsperaUnaTecla)
{
    Arrancar();
    LlegarALaPausa([this] {
        ASSERT_HASTA(Dormido(pty.hijo));
        ASSERT_EQ(fcntl(pty.esclavo.Numero(), F_SETFL, fcntl(pty.esclavo.Numero(), F_GETFL) | O_NONBLOCK), 0);
    });
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    const long long antes = ProcesoDe(pty.hijo).cpu;
    pty.SigueEsperando(pty.hijo);
    // It waits asleep, not trying the read over and over: however long the test took to see it
    // waiting, the wait has used hardly any processor time.
    EXPECT_LT(ProcesoDe(pty.hijo).cpu - antes, 10) << "clock ticks";

    pty.Teclear("x");
    ComprobarFin();
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
}

// With standard input a terminal that is not its controlling one (the program in a session of its own,
// as 'setsid' starts it), there is no job control to mind: the pause waits for its key as anywhere.
TEST_F(Terminal, EnOtraSesionLaPausaEsperaUnaTecla)
{
    pty.Arrancar({"setsid", "-w", ALUMNOS_PROGRAMA});
    LlegarALaPausa();
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    pty.SigueEsperando();

    pty.Teclear("x");
    ComprobarFin();
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
}

// One key press as it reaches the terminal, in one or more writes.
struct CasoTecla {
    const char* descripcion;
    std::vector<std::string> trozos;
    int senal = 0;  // one that does not end the run, sent after the first piece; 0 for none
};

class TerminalTecla : public Terminal, public ::testing::WithParamInterface<CasoTecla> {};

// However the bytes of one key arrive, they are one press: the run ends and none of them is left
// for the shell to read after it.
TEST_P(TerminalTecla, UnaTeclaEsUnaSolaPulsacionYNoDejaBytesPendientes)
{
    Arrancar();
    LlegarALaPausa();
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    ASSERT_NO_FATAL_FAILURE(pty.SigueEsperando(pty.hijo));
    const CasoTecla& caso = GetParam();
    for (std::size_t i = 0; i < caso.trozos.size(); ++i) {
        // Each piece is sent once the program has read the one before and waits again, as over a slow
        // link; one that has ended meanwhile gets the rest anyway, and leaves it to the shell.
        const long long dormidas = ProcesoDe(pty.hijo).dormidas;
        pty.Teclear(caso.trozos[i]);
        ASSERT_HASTA(pty.EsperaEntrada(pty.hijo, dormidas) || Acabado(pty.hijo));
        if (i == 0 && caso.senal != 0) {
            ASSERT_TRUE(Enviar(pty.hijo, caso.senal));
            ASSERT_HASTA(pty.EsperaEntrada(pty.hijo) || Acabado(pty.hijo));
        }
    }
    ComprobarFin();
    EXPECT_EQ(pty.Sobrantes(), "");
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TerminalTecla,
    ::testing::Values(CasoTecla{"Flecha", {"\x1b[A"}}, CasoTecla{"FlechaEnDosTrozos", {"\x1b", "[A"}},
                      CasoTecla{"FlechaEnTresTrozos", {"\x1b", "[", "A"}},
                      CasoTecla{"F5EnTrozos", {"\x1b", "[", "1", "5", "~"}}, CasoTecla{"Escape", {"\x1b"}},
                      CasoTecla{"LetraUtf8", {"\xc3\xa9"}}, CasoTecla{"LetraUtf8EnDosTrozos", {"\xc3", "\xa9"}},
                      CasoTecla{"LetraUtf8DeTresBytesEnTrozos", {"\xe2", "\x82", "\xac"}},
                      CasoTecla{"LetraUtf8DeCuatroBytesEnTrozos", {"\xf0", "\x9f", "\x98", "\x80"}},
                      // a stop that stops nothing here, its handler still run
                      CasoTecla{"FlechaConUnaSenalEnMedio", {"\x1b", "[A"}, SIGTSTP},
                      CasoTecla{"LetraUtf8ConUnaSenalEnMedio", {"\xe2", "\x82\xac"}, SIGTSTP},
                      CasoTecla{"CtrlS", {"\x13"}}, CasoTecla{"CtrlQ", {"\x11"}},
                      // as an input method sends a whole word at once
                      CasoTecla{"VariasLetrasDeUnaVez", {"\xc3\xa9t\xc3\xa9"}}),
    NombreDelCaso<CasoTecla>);

}  // namespace
