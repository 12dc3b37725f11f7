// The pause with its output elsewhere than its terminal: a pipe that breaks, or a terminal of its own
// on which the prompt shown again after a continue cannot be written.
#include <csignal>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Terminal.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>

namespace {

// With its output a pipe whose reader goes away during the pause, the line end after the key meets the
// broken pipe as any write does: the program dies by SIGPIPE, which the pause held back only while it
// waited, and says nothing.
TEST_F(Terminal, UnaTuberiaRotaDuranteLaPausaTerminaPorSigpipe)
{
    const FicheroTemporal errores("errores");
    Tuberia salida("the pipe");
    Lector& tuberia = salida.lectura;
    Arrancar([&salida, &errores] {
        static_cast<void>(std::signal(SIGPIPE, SIG_DFL));
        dup2(salida.escritura.Numero(), STDOUT_FILENO);
        salida.lectura.Cerrar();
        salida.escritura.Cerrar();
        errores.Redirigir(STDERR_FILENO);
    });
    salida.escritura.Cerrar();
    pty.Teclear(kRespuestas);
    // What reaches the pipe, up to the prompt.
    ASSERT_HASTA(tuberia.Muestra(kAviso));
    EXPECT_EQ(tuberia.pantalla, Dialogo(false) + kAviso);
    ASSERT_HASTA(pty.Muestra(kEcoDeRespuestas));
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    ASSERT_NO_FATAL_FAILURE(pty.SigueEsperando(pty.hijo));
    Bitacora::Anotar("the pipe's reader goes");
    tuberia.Cerrar();

    pty.Teclear("x");
    ComprobarFinPorSenal(SIGPIPE);
    EXPECT_EQ(pty.pantalla, kEcoDeRespuestas);
    EXPECT_EQ(errores.Contenido(), "");
}

// With its output a pipe with room for what comes before the prompt and no more, the wait's settings
// are in force before the prompt is written: one written first would wait there for room, with the
// answers' echo still on. Small writes fill the last of the pipe's pages to the byte.
TEST_F(Terminal, LosAjustesDeLaEsperaVanAntesQueElAviso)
{
    Tuberia salida("the pipe");
    Lector& tuberia = salida.lectura;
    const int capacidad = fcntl(salida.escritura.Numero(), F_GETPIPE_SZ);
    ASSERT_GT(capacidad, static_cast<int>(Dialogo(false).size()));
    const std::string relleno(capacidad - Dialogo(false).size(), '.');
    ASSERT_EQ(write(salida.escritura.Numero(), relleno.data(), relleno.size()), static_cast<ssize_t>(relleno.size()));
    Arrancar([&salida] {
        dup2(salida.escritura.Numero(), STDOUT_FILENO);
        salida.lectura.Cerrar();
        salida.escritura.Cerrar();
    });
    salida.escritura.Cerrar();
    pty.Teclear(kRespuestas);
    ASSERT_HASTA(pty.Muestra(kEcoDeRespuestas));
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    ASSERT_NO_FATAL_FAILURE(pty.SigueEsperando(pty.hijo));

    ASSERT_HASTA(tuberia.Muestra(kAviso));
    EXPECT_EQ(tuberia.pantalla, relleno + Dialogo(false) + kAviso);
    pty.Teclear("x");
    ComprobarFin();
    EXPECT_EQ(pty.pantalla, kEcoDeRespuestas);
}

// With its output a file that may grow by only part of the prompt (a limit on the size of files, with
// SIGXFSZ ignored), the prompt's write is cut short, and the write of its rest fails: the run ends there
// as a failed write, with no key waited for, and the file keeps what was written.
TEST_F(Terminal, UnAvisoQueSoloCabeEnParteEsUnaEscrituraFallida)
{
    const FicheroTemporal salida("salida");
    const FicheroTemporal errores("errores");
    const std::size_t caben = 10;  // bytes of the prompt the file takes
    const rlimit tamano{Dialogo(false).size() + caben, Dialogo(false).size() + caben};
    Arrancar([&salida, &errores, &tamano] {
        static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
        setrlimit(RLIMIT_FSIZE, &tamano);
        salida.Redirigir(STDOUT_FILENO);
        errores.Redirigir(STDERR_FILENO);
    });
    pty.Teclear(kRespuestas);
    ComprobarFin(1);
    EXPECT_EQ(salida.Contenido(), Dialogo(false) + std::string(kAviso, caben));
    EXPECT_EQ(errores.Contenido(), "alumnos: no se pudo escribir en la salida estandar: File too large\n");
    EXPECT_EQ(pty.pantalla, kEcoDeRespuestas);
}

// The program with its output on a terminal of its own, 'salida', and its standard error in a file.
class TerminalConOtraSalida : public Terminal {
protected:
    // Starts the program, answered up to its pause; 'sinBloqueo' makes its output description
    // non-blocking.
    void LlegarALaPausaConOtraSalida(bool sinBloqueo, Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        Arrancar([this, sinBloqueo] {
            dup2(open(salida.terminal.c_str(), O_WRONLY | O_NOCTTY | (sinBloqueo ? O_NONBLOCK : 0)), STDOUT_FILENO);
            salida.Cerrar();
            errores.Redirigir(STDERR_FILENO);
        });
        pty.Teclear(kRespuestas);
        ASSERT_HASTA(salida.Muestra(kAviso));
        ASSERT_HASTA(pty.Muestra(kEcoDeRespuestas));
        ASSERT_HASTA(pty.ConAjustesDeEspera());
        ASSERT_NO_FATAL_FAILURE(pty.SigueEsperando(pty.hijo));
        EXPECT_EQ(salida.pantalla, mostrado);
    }

    // Stops the program and continues it. SIGSTOP is no stop a handler sees, so a continue is all the
    // program knows of it.
    void DetenerYContinuar(Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        ASSERT_TRUE(Enviar(pty.hijo, SIGSTOP));
        ASSERT_HASTA(Detenido(pty.hijo));
        ASSERT_TRUE(Enviar(pty.hijo, SIGCONT));
    }

    // The end: nothing more on the program's terminal but the answers' echo, nor on its output, and
    // 'error' on its standard error.
    void ComprobarLoMostrado(const std::string& error, Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        EXPECT_EQ(pty.pantalla, kEcoDeRespuestas);
        salida.LeerLoQueHay();
        EXPECT_EQ(salida.pantalla, mostrado);
        EXPECT_EQ(errores.Contenido(), error);
    }

    Pseudoterminal salida{"the output's terminal"};
    const FicheroTemporal errores{"errores"};
    const std::string mostrado = EnPantalla(Dialogo(false) + kAviso);  // what the output shows up to the pause
};

// The output suspended as Ctrl+S suspends it: a non-blocking write to it fails at once, and once it is
// let go again later writes would succeed, so only the prompt's write fails.
void SuspenderLaSalida(const Pseudoterminal& salida)
{
    Bitacora::Anotar("the output suspended");
    ASSERT_EQ(tcflow(salida.esclavo.Numero(), TCOOFF), 0);
}

// The output let go again, as Ctrl+Q lets it go.
void RestablecerLaSalida(const Pseudoterminal& salida)
{
    Bitacora::Anotar("the output let go again");
    ASSERT_EQ(tcflow(salida.esclavo.Numero(), TCOON), 0);
}

// An output on which the prompt shown again after a continue cannot be written, and why.
struct CasoAvisoFallido {
    const char* descripcion;
    bool sinBloqueo;                             // the program's output description is non-blocking
    std::function<void(Pseudoterminal&)> antes;  // makes the output fail, before the stop
    std::function<void(Pseudoterminal&)> luego;  // after the failed write, before the key
    const char* error;                           // the whole line on standard error
};

class TerminalAvisoFallido : public TerminalConOtraSalida, public ::testing::WithParamInterface<CasoAvisoFallido> {};

// Continued after a stop, the pause shows its prompt again on its output, a terminal of its own; where
// that write fails, it is a failed write like any other: its line and status 1, once the key ends the
// wait with the terminal as it was, and nothing more on the output.
TEST_P(TerminalAvisoFallido, UnAvisoTrasContinuarQueNoSeEscribeEsUnaEscrituraFallida)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaConOtraSalida(GetParam().sinBloqueo));
    GetParam().antes(salida);
    const long long escrituras = ProcesoDe(pty.hijo).escrituras;
    ASSERT_NO_FATAL_FAILURE(DetenerYContinuar());
    // The prompt's write has been tried once the program has made a write call and waits again.
    ASSERT_HASTA(ProcesoDe(pty.hijo).escrituras > escrituras);
    pty.SigueEsperando(pty.hijo);
    GetParam().luego(salida);

    pty.Teclear("x");
    ComprobarFin(1);
    ComprobarLoMostrado(GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TerminalAvisoFallido,
    ::testing::Values(CasoAvisoFallido{"SalidaColgada", false, [](Pseudoterminal& salida) { salida.Colgar(); },
                                       [](Pseudoterminal&) {},
                                       "alumnos: no se pudo escribir en la salida estandar: Input/output error\n"},
                      CasoAvisoFallido{
                          "SalidaSuspendida", true, SuspenderLaSalida, RestablecerLaSalida,
                          "alumnos: no se pudo escribir en la salida estandar: Resource temporarily unavailable\n"}),
    NombreDelCaso<CasoAvisoFallido>);

class TerminalConLaSalidaParada : public TerminalConOtraSalida, public ::testing::WithParamInterface<CasoSenal> {};

// The output suspended for good, as Ctrl+S or a hung link leaves it: the prompt shown again after a
// continue waits to be written, no write tried while there is no room, and a signal that ends the
// program ends it there all the same, the terminal as it was and nothing more written.
TEST_P(TerminalConLaSalidaParada, UnaSenalTerminaAunqueElAvisoNoPuedaEscribirse)
{
    const CasoSenal& caso = GetParam();
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaConOtraSalida(false));
    ASSERT_NO_FATAL_FAILURE(SuspenderLaSalida(salida));
    ASSERT_TRUE(Enviar(pty.hijo, SIGSTOP));
    ASSERT_HASTA(Detenido(pty.hijo));
    const Proceso parado = ProcesoDe(pty.hijo);
    ASSERT_TRUE(Enviar(pty.hijo, SIGCONT));
    ASSERT_HASTA(DuermeOtraVezEnUnaEspera(pty.hijo, parado.dormidas));
    EXPECT_EQ(ProcesoDe(pty.hijo).escrituras, parado.escrituras);
    ASSERT_NO_FATAL_FAILURE(EnviarSenal(pty, caso));
    ASSERT_NO_FATAL_FAILURE(ComprobarFinPorSenal(caso.senal));
    ASSERT_NO_FATAL_FAILURE(RestablecerLaSalida(salida));
    ComprobarLoMostrado("");
}

INSTANTIATE_TEST_SUITE_P(Casos, TerminalConLaSalidaParada,
                         ::testing::Values(CasoSenal{"CtrlC", "\x03", SIGINT}, CasoSenal{"SIGTERM", "", SIGTERM}),
                         NombreDelCaso<CasoSenal>);

}  // namespace
