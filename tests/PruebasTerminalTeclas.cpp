// The program on a pseudo-terminal: the pause shows its prompt on the report's line, waits for one
// key with echo off, takes the bytes of one key however they arrive, and leaves the terminal's
// settings exactly as it found them.
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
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
    // Asleep for good: no time limit wakes it while nothing comes.
    EXPECT_TRUE(EsperaSinLimite(ProcesoDe(pty.hijo))) << Describir(pty.hijo);

    pty.Teclear("x");
    ComprobarFin();
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
}

// A key typed the instant the prompt's last byte is shown is not echoed: the wait's settings are in
// force before the prompt is written. The key races the program, so the run is made five times: with
// the prompt written before the settings, 15 of 50 runs echoed the key on a busy machine (168 of 200
// on a quiet one), and 9 of 10 rounds of five had one that did.
class TerminalEnCarrera : public Terminal, public ::testing::WithParamInterface<int> {};

TEST_P(TerminalEnCarrera, UnaTeclaEnCuantoSeVeElAvisoNoTieneEco)
{
    Arrancar();
    for (const std::string nombre : {"Luis", "Ana", "Pedro"}) {
        ASSERT_HASTA(pty.Muestra("Intro nombre\r\n"));
        pty.Teclear(nombre + "\r");
        ASSERT_HASTA(pty.Muestra(nombre + "\r\n"));
    }
    ASSERT_HASTA(pty.Muestra("Introduzca alumno a buscar"));
    pty.Teclear("Ana\r");
    ASSERT_HASTA(pty.MuestraEnCuantoLlegue(kAviso));
    pty.Teclear("x");
    ComprobarFin();
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
}

INSTANTIATE_TEST_SUITE_P(Veces, TerminalEnCarrera, ::testing::Range(1, 6));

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

// One key press as it reaches the terminal, in one or more writes, and what follows it there.
struct CasoTecla {
    const char* descripcion;
    std::vector<std::string> trozos;
    int senal = 0;           // one that does not end the run, sent after the first piece; 0 for none
    std::string sobrante{};  // what is left for the next reader, as the terminal gives it to it
};

class TerminalTecla : public Terminal, public ::testing::WithParamInterface<CasoTecla> {};

// How the terminal, with its ordinary settings, echoes keys typed that nobody reads: a control byte
// as ^ and a letter, DEL as ^?.
std::string EcoDe(const std::string& teclas)
{
    std::string eco;
    for (const char c : teclas) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x7f) {
            eco += "^?";
        } else if (byte < 0x20 && c != '\t' && c != '\n') {
            eco += std::string("^") + static_cast<char>(byte + 0x40);
        } else {
            eco += c;
        }
    }
    return eco;
}

// However the bytes of one key arrive, they are one press: the run ends and none of them is left for
// the shell to read after it; every byte after the press is left to it.
TEST_P(TerminalTecla, UnaTeclaEsUnaSolaPulsacionYDejaElRestoPendiente)
{
    Arrancar();
    LlegarALaPausa();
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    ASSERT_NO_FATAL_FAILURE(pty.SigueEsperando(pty.hijo));
    const CasoTecla& caso = GetParam();
    // The pause waits 100 ms for each further byte of a press. A piece that the test, on a busy
    // machine, sends 100 ms or more after the one before may come after that wait: it may then begin
    // the next press, and all from it on is left, echoed by the terminal once the run has ended.
    std::vector<std::pair<std::string, std::string>> finales{{caso.sobrante, PantallaCompleta()}};
    auto enviado = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < caso.trozos.size(); ++i) {
        // Each piece is sent once the program has read the one before and waits again, as over a slow
        // link; one that has ended meanwhile gets the rest anyway, and leaves it to the shell.
        const long long dormidas = ProcesoDe(pty.hijo).dormidas;
        const auto ahora = std::chrono::steady_clock::now();
        if (i > 0 && ahora - enviado >= std::chrono::milliseconds(100)) {
            std::string resto;
            for (std::size_t j = i; j < caso.trozos.size(); ++j) {
                resto += caso.trozos[j];
            }
            finales.emplace_back(resto, PantallaCompleta() + EcoDe(resto));
        }
        enviado = ahora;
        pty.Teclear(caso.trozos[i]);
        ASSERT_HASTA(pty.EsperaEntrada(pty.hijo, dormidas) || Acabado(pty.hijo));
        if (i == 0 && caso.senal != 0) {
            ASSERT_TRUE(Enviar(pty.hijo, caso.senal));
            ASSERT_HASTA(pty.EsperaEntrada(pty.hijo) || Acabado(pty.hijo));
        }
    }
    ComprobarFin();
    const std::pair<std::string, std::string> visto{pty.Sobrantes(), pty.pantalla};
    if (finales.size() == 1) {
        EXPECT_EQ(visto.first, caso.sobrante);
        EXPECT_EQ(visto.second, PantallaCompleta());
    } else {
        EXPECT_NE(std::find(finales.begin(), finales.end(), visto), finales.end())
            << "left \"" << Escapado(visto.first) << "\", a piece having come 100 ms or more after the one before; "
            << "the screen " << EscapadoPorLineas(visto.second);
    }
}

// The pasted lines as the next reader gets them: the terminal turns each carriage return into a line end.
std::string PegadoLeido()
{
    std::string leido(kPegado);
    std::replace(leido.begin(), leido.end(), '\r', '\n');
    return leido;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TerminalTecla,
    ::testing::Values(CasoTecla{"Flecha", {"\x1b[A"}}, CasoTecla{"FlechaEnDosTrozos", {"\x1b", "[A"}},
                      CasoTecla{"FlechaEnTresTrozos", {"\x1b", "[", "A"}},
                      CasoTecla{"F5EnTrozos", {"\x1b", "[", "1", "5", "~"}}, CasoTecla{"Escape", {"\x1b"}},
                      CasoTecla{"LetraUtf8", {"\xc3\xa9"}}, CasoTecla{"LetraUtf8EnDosTrozos", {"\xc3", "\xa9"}},
                      // the first of the lead bytes of two-byte letters, as the Spanish keyboard's inverted marks send
                      CasoTecla{"LetraUtf8QueEmpiezaPorC2EnDosTrozos", {"\xc2", "\xbf"}},
                      CasoTecla{"LetraUtf8DeTresBytesEnTrozos", {"\xe2", "\x82", "\xac"}},
                      // the first of the lead bytes of three-byte letters
                      CasoTecla{"LetraUtf8QueEmpiezaPorE0EnTrozos", {"\xe0", "\xa4", "\x85"}},
                      CasoTecla{"LetraUtf8DeCuatroBytesEnTrozos", {"\xf0", "\x9f", "\x98", "\x80"}},
                      // a stop that stops nothing here, its handler still run
                      CasoTecla{"FlechaConUnaSenalEnMedio", {"\x1b", "[A"}, SIGTSTP},
                      CasoTecla{"LetraUtf8ConUnaSenalEnMedio", {"\xe2", "\x82\xac"}, SIGTSTP},
                      CasoTecla{"CtrlS", {"\x13"}}, CasoTecla{"CtrlQ", {"\x11"}},
                      // one write of more than one key, as a paste or an input method sends a word: the
                      // first key is the press
                      CasoTecla{"DosLetrasDeUnaVez", {"xy"}, 0, "y"},
                      CasoTecla{"LetraUtf8YOtraDeUnaVez", {"\xc3\xb1x"}, 0, "x"},
                      CasoTecla{"VariasLetrasDeUnaVez", {"\xc3\xa9t\xc3\xa9"}, 0, "t\xc3\xa9"},
                      CasoTecla{"FlechaYUnaLetraDeUnaVez", {"\x1b[Ax"}, 0, "x"},
                      CasoTecla{"FlechaYOtraDeUnaVez", {"\x1b[A\x1b[B"}, 0, "\x1b[B"},
                      CasoTecla{"F5YUnaLetraDeUnaVez", {"\x1b[15~x"}, 0, "x"},
                      CasoTecla{"F1YUnaLetraDeUnaVez", {"\x1bOPx"}, 0, "x"},
                      // a sequence that never ends is cut at 32 bytes after its Escape
                      CasoTecla{"CsiSinFin", {"\x1b[" + std::string(40, '1') + "x"}, 0, std::string(9, '1') + "x"},
                      CasoTecla{"AltXYUnaLetraDeUnaVez", {"\x1bxy"}, 0, "y"},
                      // Alt and an arrow as PuTTY and rxvt send it, and Ctrl+F1 as SS3 with parameters
                      CasoTecla{"AltFlechaYUnaLetraDeUnaVez", {"\x1b\x1b[Ax"}, 0, "x"},
                      CasoTecla{"AltFlechaEnTrozos", {"\x1b", "\x1b", "[", "A"}},
                      CasoTecla{"CtrlF1YUnaLetraDeUnaVez", {"\x1bO1;5Px"}, 0, "x"},
                      CasoTecla{"AltEnieYUnaLetraDeUnaVez", {"\x1b\xc3\xb1x"}, 0, "x"},
                      // '@', the first of the final bytes
                      CasoTecla{"CsiConArrobaYUnaLetraDeUnaVez", {"\x1b[@x"}, 0, "x"},
                      CasoTecla{"DoscientasLetrasDeUnaVez", {std::string(200, 'x')}, 0, std::string(199, 'x')},
                      CasoTecla{"CuatroLineasPegadas", {kPegado}, 0, PegadoLeido().substr(1)},
                      // a letter that never ends: the byte that breaks it ends the press with it
                      CasoTecla{"LetraUtf8RotaYDosLetras", {"\xe2", "xy"}, 0, "y"}),
    NombreDelCaso<CasoTecla>);

}  // namespace
