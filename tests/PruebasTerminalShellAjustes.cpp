// The program run by an interactive shell, its output in a file or a pipe, or the terminal's settings
// changed at the shell while it is stopped: what it writes is what an uninterrupted run writes, and the
// settings it leaves are the ones the person last set. The suites are instantiated with the others of
// the shell's.
#include <string>

#include <gtest/gtest.h>

#include "Shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>

namespace {

// With its output in a file, the program writes there exactly what an uninterrupted run writes: the
// shell's lines are on the terminal, not in the file, so the prompt is not repeated in it.
TEST_P(TerminalConShell, ConLaSalidaEnUnFicheroElAvisoNoSeRepite)
{
    std::string esperado = "$ " + EmpezarConLaSalidaEnUnFichero();
    pty.Teclear(kRespuestas);
    ASSERT_HASTA(pty.ConAjustesDeEspera(antes));
    programa = pty.PrimerPlano();
    ASSERT_NO_FATAL_FAILURE(esperado += DetenerConCtrlZ());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    ASSERT_NO_FATAL_FAILURE(esperado += TraerAlPrimerPlano(""));
    ASSERT_NO_FATAL_FAILURE(esperado += TerminarConUnaTecla(""));
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));

    EXPECT_EQ(salida.Contenido(), Dialogo(false) + kAviso + "\n");
}

// A job stopped after its last answer, before its pause, and continued in the background reaches the
// pause there: it stops at once, as a read would stop it, and leaves the shell's settings alone; in
// front it waits as ever. Its output is a pipe kept full until then, which holds it before the pause.
TEST_P(TerminalConShell, UnTrabajoQueLlegaALaPausaEnSegundoPlanoSeDetieneSinTocarElTerminal)
{
    ASSERT_EQ(mkfifo(salida.ruta.c_str(), 0600), 0);
    Lector tuberia("the pipe", open(salida.ruta.c_str(), O_RDONLY | O_NONBLOCK));
    const Descriptor relleno(open(salida.ruta.c_str(), O_WRONLY | O_NONBLOCK));
    ASSERT_GE(tuberia.Numero(), 0);
    ASSERT_GE(relleno.Numero(), 0);
    const int capacidad = fcntl(relleno.Numero(), F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacidad, 0);
    std::string esperado = "$ " + EmpezarConLaSalidaEnUnFichero();
    pty.Teclear("Luis\rAna\rPedro\r");
    // What it writes up to the last prompt for an answer, and after it.
    const std::string dialogo = Dialogo(false);
    const std::string busqueda = "Introduzca alumno a buscar";
    const std::string primero = dialogo.substr(0, dialogo.find(busqueda) + busqueda.size());
    ASSERT_HASTA(tuberia.Muestra(primero));
    EXPECT_EQ(tuberia.pantalla, primero);
    programa = pty.PrimerPlano();
    ASSERT_HASTA(pty.EsperaEntrada(programa));
    // The pipe full, the program's next write waits for room.
    const std::string lleno(static_cast<std::size_t>(capacidad), '.');
    Bitacora::Anotar("the pipe filled");
    ASSERT_EQ(write(relleno.Numero(), lleno.data(), lleno.size()), static_cast<ssize_t>(lleno.size()));
    pty.Teclear("Ana\r");
    ASSERT_HASTA(DuermeEscribiendo(programa));
    // Ctrl+Z throws away the terminal's output not yet shown, an echo included.
    ASSERT_HASTA(pty.Muestra("Pedro\r\nAna\r\n"));
    // Ctrl+Z is echoed as the shell's settings echo it: the pause's are not in force yet.
    esperado += "^Z";
    ASSERT_NO_FATAL_FAILURE(esperado += DetenerConCtrlZ());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    esperado += SeguirEnSegundoPlano() + "$ ";
    ASSERT_HASTA(pty.Muestra(EnPantalla(esperado).substr(pty.cursor)));

    // Room in the pipe: the program goes on to its pause, in the background.
    ASSERT_HASTA(tuberia.Muestra(kAviso));
    EXPECT_EQ(tuberia.pantalla, primero + lleno + dialogo.substr(primero.size()) + kAviso);
    ASSERT_HASTA(DetenidoYSabido());
    pty.LeerLoQueHay();
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));

    ASSERT_NO_FATAL_FAILURE(esperado += TraerAlPrimerPlano(""));
    ASSERT_NO_FATAL_FAILURE(esperado += TerminarConUnaTecla(""));
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    EXPECT_HASTA(tuberia.Muestra("\n"));
    EXPECT_EQ(tuberia.pantalla, primero + lleno + dialogo.substr(primero.size()) + kAviso + "\n");
}

// Settings changed at the shell while the job is stopped are the ones it had from then on: they are
// what the program leaves when it ends, and the wait's own are taken from them.
TEST_P(TerminalConShell, LosAjustesCambiadosConElTrabajoDetenidoSonLosQueQuedan)
{
    std::string esperado = "$ ";
    ASSERT_NO_FATAL_FAILURE(esperado += LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(esperado += DetenerConCtrlZ());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    ASSERT_NO_FATAL_FAILURE(esperado += CambiarAjustes("stty intr ^G -ixon"));
    ASSERT_NO_FATAL_FAILURE(esperado += TraerAlPrimerPlano(kAviso));
    ASSERT_NO_FATAL_FAILURE(esperado += TerminarConUnaTecla());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
}

// Stopped by SIGSTOP with the wait's settings in force, then the settings changed at the shell: a kill
// that ends the job in the background leaves them as the person set them.
TEST_P(TerminalConShellQueRestaura, LosAjustesCambiadosTrasUnSigstopQuedanAlMatarElTrabajo)
{
    std::string esperado = "$ ";
    ASSERT_NO_FATAL_FAILURE(esperado += LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(esperado += DetenerConSigstop());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    ASSERT_NO_FATAL_FAILURE(CambiarAjustes("stty intr ^G"));
    pty.Teclear("kill %1\r");
    EXPECT_HASTA(Acabado(programa));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), finales));
}

// The same after SIGSTOP, which no handler sees: the settings the shell puts back and the person then
// changes are the ones taken up again on 'fg', and the ones left at the end.
TEST_P(TerminalConShellQueRestaura, LosAjustesCambiadosTrasUnSigstopSonLosQueQuedan)
{
    std::string esperado = "$ ";
    ASSERT_NO_FATAL_FAILURE(esperado += LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(esperado += DetenerConSigstop());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    ASSERT_NO_FATAL_FAILURE(esperado += CambiarAjustes("stty intr ^G"));
    ASSERT_NO_FATAL_FAILURE(esperado += TraerAlPrimerPlano(kAviso));
    ASSERT_NO_FATAL_FAILURE(esperado += TerminarConUnaTecla());
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
}

// Stopped by SIGSTOP under a shell that puts no settings of its own back, so that the wait's stay in
// force, then continued in the background, where it stops at its read, and brought back: the settings
// it found are put back as it stops there, the wait's being still in force, and are the ones it leaves,
// never the wait's taken for them.
TEST_P(TerminalConDash, UnTrabajoParadoConSigstopYSeguidoEnSegundoPlanoDejaLosAjustes)
{
    std::string esperado = "$ ";
    ASSERT_NO_FATAL_FAILURE(esperado += LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(esperado += DetenerConSigstop());
    const long long dormidas = ProcesoDe(programa).dormidas;
    pty.Teclear("bg\r");
    ASSERT_HASTA(pty.Muestra("$ "));
    // Stopped again, at its read, once it has run since the continue.
    ASSERT_HASTA(DetenidoOtraVez(programa, dormidas));
    // With echo off at its prompt, the shell shows what it writes and not what was typed.
    esperado += GetParam().enSegundoPlano + trabajo + "\n";
    pty.LeerLoQueHay();
    // The shell tells of the job's stop at its read before its prompt if it has learnt of it by then.
    ASSERT_TRUE(EsUnaDe(pty.pantalla, {esperado + "$ ", esperado + ParadoAlLeer() + "$ "}, esperado));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
    pty.Teclear("fg\r");
    ASSERT_HASTA(pty.Muestra(kAviso));
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    pty.SigueEsperando(programa);
    pty.Teclear("x");
    ASSERT_HASTA(pty.Muestra("$ "));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
    esperado += "fg\n" + trabajo + "\n" + kAviso + "\n$ ";
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
}

// Stopped by SIGSTOP under a shell that puts no settings of its own back, and the settings changed at
// the shell: on 'fg' those changes are taken, and left at the end. What the wait itself sets cannot be
// told there from its own while it is as the wait set it, and comes back as it was found: 'stty -ixon'
// with the wait's flow control off changes nothing, and the echo the shell shows none of what is typed.
TEST_P(TerminalConDash, LosAjustesCambiadosTrasUnSigstopSonLosQueQuedan)
{
    std::string esperado = "$ ";
    ASSERT_NO_FATAL_FAILURE(esperado += SttyTrasUnSigstop("stty intr ^G -ixon"));
    finales.c_cc[VINTR] = '\a';
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), AjustesDeEsperaDesde(finales)));
    ASSERT_NO_FATAL_FAILURE(esperado += FgTrasElStty(finales, ""));
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
}

// The same, and the person who sees no echo there types 'stty echo' to mend it: only that is theirs,
// and the rest of what the wait set, still as the wait set it, comes back as found at the end.
TEST_P(TerminalConDash, ElEcoDevueltoTrasUnSigstopDejaElRestoComoEstaba)
{
    std::string esperado = "$ ";
    ASSERT_NO_FATAL_FAILURE(esperado += SttyTrasUnSigstop("stty echo"));
    ASSERT_NO_FATAL_FAILURE(esperado += FgTrasElStty(antes, "fg\n"));
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
}

}  // namespace
