// The program run by an interactive shell with job control, stopped with Ctrl+Z or SIGSTOP, continued
// in front or in the background, killed, or left by its terminal: the pause waits as before, or ends
// as the signal or the failed read ends it.
#include <string>

#include <gtest/gtest.h>

#include "Shell.h"

namespace {

// A stopped job killed must end, not stop again on the terminal nor show anything. bash's kill sends
// SIGTERM and SIGCONT; dash's sends SIGTERM only, and the job takes it once 'fg' continues it.
TEST_P(TerminalConShell, UnTrabajoDetenidoYMatadoTermina)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(Detener());
    pty.Teclear("kill %1\r");
    if (!GetParam().killContinua) {
        ASSERT_HASTA(pty.Muestra("kill %1\r\n$ "));
        EXPECT_TRUE(Detenido(programa));
        pty.Teclear("fg\r");
        ASSERT_HASTA(pty.Muestra("Terminated\r\n$ "));
        esperado += "kill %1\n$ fg\n" + trabajo + "\nTerminated\n$ ";
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    }
    EXPECT_HASTA(Acabado(programa));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
}

// Continued in the background, the job leaves the terminal to the shell: no settings of its own, no
// prompt under the shell's. Its read stops it again, and in front it waits as before.
TEST_P(TerminalConShell, UnTrabajoSeguidoEnSegundoPlanoNoTocaElTerminal)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(Detener());
    SeguirEnSegundoPlano();
    ASSERT_HASTA(pty.Muestra("$ "));
    ASSERT_HASTA(Detenido(programa));
    pty.LeerLoQueHay();
    ASSERT_NO_FATAL_FAILURE(ComprobarParadoAlLeer());
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
    ReanudarYTerminar();
}

// Back in the foreground the pause says again that it waits, on a line of its own, and waits as
// before; the same again at the next stop.
TEST_P(TerminalConShell, UnTrabajoDetenidoYReanudadoSigueEsperandoUnaTecla)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    for (int vez = 0; vez < 2; ++vez) {
        ASSERT_NO_FATAL_FAILURE(Detener());
        ASSERT_NO_FATAL_FAILURE(Reanudar(kAviso));
    }
    ASSERT_NO_FATAL_FAILURE(TerminarConUnaTecla());
}

// SIGSTOP stops the job without a word to it; continued in front, it still waits for one key without
// echo, and says so again. (A shell that does not put its own settings back on a stop is left the
// wait's settings by such a stop: nothing the program can prevent.)
TEST_P(TerminalConShellQueRestaura, UnTrabajoParadoConSigstopYReanudadoSigueEsperandoUnaTecla)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(DetenerConSigstopYVerLaParada());
    ReanudarYTerminar();
}

// 'bg' and at once 'fg', before the job has stopped again at its read: whenever the 'fg' comes, the
// job is back in front waiting, never stopped there by a stop it meant for the background. (bash's
// 'fg' does not continue a job it still believes running, so there any reader may stop in front.)
TEST_P(TerminalConDash, UnTrabajoSeguidoEnSegundoPlanoYTraidoEnSeguidaSigueEsperando)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    for (int vez = 0; vez < 50; ++vez) {
        ASSERT_NO_FATAL_FAILURE(Detener());
        SeguirEnSegundoPlano();
        ASSERT_HASTA(pty.Muestra(EnPantalla(esperado).substr(pty.cursor)));
        ASSERT_HASTA(pty.Muestra("$ "));
        ASSERT_NO_FATAL_FAILURE(ComprobarParadoAlLeer());
        ASSERT_NO_FATAL_FAILURE(Reanudar(kAviso));
    }
    ASSERT_NO_FATAL_FAILURE(TerminarConUnaTecla());
}

// A job stopped at the pause whose terminal then goes away, its window closed, is continued by the
// system with a hang-up. With SIGHUP ignored, as under 'trap "" HUP', the pause's read then finds
// nothing: that is a failed read, never a key. (bash ends its jobs itself as it hangs up.)
class TerminalConShellQueDejaSusTrabajos : public TerminalConShell {
protected:
    // What the shell that runs the program writes beside SALIDA: its standard error and its status.
    const FicheroTemporal errores{"salida.errores"};
    const FicheroTemporal estado{"salida.estado"};
};

TEST_P(TerminalConShellQueDejaSusTrabajos, UnTrabajoDetenidoCuyoTerminalCuelgaEsUnaLecturaFallida)
{
    pty.Teclear(
        "sh -c 'trap \"\" HUP; \"$PROGRAMA\" >\"$SALIDA\" 2>\"$SALIDA.errores\"; echo $? >\"$SALIDA.estado\"'\r");
    pty.Teclear(kRespuestas);
    ASSERT_HASTA(pty.ConAjustesDeEspera(antes));
    programa = pty.PrimerPlano();
    pty.Teclear("\x1a");
    ASSERT_HASTA(Detenido(programa));
    ASSERT_HASTA(pty.Muestra("Stopped"));
    ASSERT_HASTA(pty.Muestra("$ "));

    pty.Colgar();
    static_cast<void>(pty.Fin());
    // The shell that ran the program writes its status once it has ended.
    EXPECT_HASTA(Acabado(programa));
    EXPECT_EQ(estado.Contenido(), "1\n");
    EXPECT_EQ(salida.Contenido(), Dialogo(false) + kAviso);
    EXPECT_EQ(errores.Contenido(), "alumnos: no se pudo leer la entrada estandar: Input/output error\n");
}

INSTANTIATE_TEST_SUITE_P(Shells, TerminalConShell,
                         ::testing::Values(Bash(), Dash(), BashConSigcontBloqueado(), BashConSigcontIgnorado()),
                         NombreDelShell);
INSTANTIATE_TEST_SUITE_P(Shells, TerminalConDash, ::testing::Values(Dash()), NombreDelShell);
INSTANTIATE_TEST_SUITE_P(Shells, TerminalConShellQueDejaSusTrabajos, ::testing::Values(Dash()), NombreDelShell);
INSTANTIATE_TEST_SUITE_P(Shells, TerminalConShellQueRestaura,
                         ::testing::Values(Bash(), BashConSigcontBloqueado(), BashConSigcontIgnorado()),
                         NombreDelShell);

}  // namespace
