// The program run by an interactive shell with job control, as a person at a terminal runs it: stopped
// with Ctrl+Z or SIGSTOP, continued in front or in the background, killed, or left by its terminal,
// the pause waits as before and leaves the shell's settings as the person last set them.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Terminal.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>

namespace {

// The shell is given the paths in the environment, so that what is typed and what the shell's job
// lines show are the same wherever the build is, a folder with blanks in its name included.
const char kOrden[] = "\"$PROGRAMA\"";
const char kOrdenAFichero[] = "\"$PROGRAMA\" >\"$SALIDA\"";

// A shell, and how it shows a job that stops: each writes its job lines in its own way.
struct CasoShell {
    const char* nombre;
    std::vector<std::string> orden;
    const char* detenido;           // what it writes when the job stops, up to the job's text
    const char* trabajo;            // the job's text for kOrden
    const char* trabajoAFichero;    // and for kOrdenAFichero
    bool killContinua;              // its kill continues a stopped job, as well as sending SIGTERM
    const char* enSegundoPlano;     // what its 'bg' writes, up to the job's text
    const char* finDeSegundoPlano;  // and after it
    const char* paradoAlLeer;       // what it writes when the job stops at a read, up to the job's text
    bool sigcontBloqueado = false;  // started with SIGCONT blocked, which bash leaves so for its jobs
    bool sigcontIgnorado = false;   // started with SIGCONT ignored, which bash leaves so as well
};

CasoShell Bash()
{
    return {"bash",
            {"bash", "--norc", "--noprofile", "--noediting", "-i"},
            "\n[1]+  Stopped                 ",
            "\"$PROGRAMA\"",
            "\"$PROGRAMA\" > \"$SALIDA\"",
            true,
            "[1]+ ",
            " &",
            "\n[1]+  Stopped                 "};
}

// dash puts no settings of its own back when a job stops, so there the program's are all there is.
CasoShell Dash()
{
    return {"dash",
            {"dash", "-i"},
            "[1] + Stopped                    ",
            "\"${PROGRAMA}\"",
            "\"${PROGRAMA}\" 1>\"${SALIDA}\"",
            false,
            "[1] ",
            "",
            "[1] + Stopped (tty input)        "};
}

// A parent may start the program with SIGCONT blocked; the pause lets it in at its wait all the same.
CasoShell BashConSigcontBloqueado()
{
    CasoShell caso = Bash();
    caso.nombre = "bashConSigcontBloqueado";
    caso.sigcontBloqueado = true;
    return caso;
}

// Or with SIGCONT ignored, as under 'trap "" CONT': a continue still takes the wait up again.
CasoShell BashConSigcontIgnorado()
{
    CasoShell caso = Bash();
    caso.nombre = "bashConSigcontIgnorado";
    caso.sigcontIgnorado = true;
    return caso;
}

// The shell on the terminal, the program its job, and the whole screen the two write.
class TerminalConShell : public Terminal, public ::testing::WithParamInterface<CasoShell> {
protected:
    void SetUp() override
    {
        const char* const ruta = std::getenv("PATH");
        std::vector<std::string> orden{"env",
                                       "-i",
                                       std::string("PATH=") + (ruta != nullptr ? ruta : "/usr/bin:/bin"),
                                       "PS1=$ ",
                                       "HISTFILE=",
                                       std::string("PROGRAMA=") + ALUMNOS_PROGRAMA,
                                       "SALIDA=" + salida.ruta};
        orden.insert(orden.end(), GetParam().orden.begin(), GetParam().orden.end());
        pty.Arrancar(orden, [bloquear = GetParam().sigcontBloqueado, ignorar = GetParam().sigcontIgnorado] {
            sigset_t continuar;
            sigemptyset(&continuar);
            sigaddset(&continuar, SIGCONT);
            sigprocmask(bloquear ? SIG_BLOCK : SIG_UNBLOCK, &continuar, nullptr);
            static_cast<void>(std::signal(SIGCONT, ignorar ? SIG_IGN : SIG_DFL));
        });
        ASSERT_HASTA(pty.Muestra("$ "));
        antes = pty.Ajustes();
        finales = antes;
        esperado = "$ ";
    }

    // The program is not the test's child; a job that a failed case leaves behind must not outlive it,
    // nor write a file of the test's once the test has removed it.
    void TearDown() override
    {
        pty.Vaciar();
    }

    // Runs the program at the shell's prompt, answered up to its pause.
    void LlegarALaPausaDesdeLaShell()
    {
        pty.Teclear(std::string(kOrden) + "\r");
        ASSERT_NO_FATAL_FAILURE(LlegarALaPausa());
        programa = pty.PrimerPlano();
        ASSERT_HASTA(pty.ConAjustesDeEspera(antes));
        esperado += std::string(kOrden) + "\n" + DialogoConEco() + kAviso;
        trabajo = GetParam().trabajo;
    }

    // Runs the program with its output in the file SALIDA names. The four answers' echo is counted in
    // the screen whenever they are typed: before the first stop.
    void EmpezarConLaSalidaEnUnFichero()
    {
        pty.Teclear(std::string(kOrdenAFichero) + "\r");
        esperado += std::string(kOrdenAFichero) + "\nLuis\nAna\nPedro\nAna\n";
        trabajo = GetParam().trabajoAFichero;
    }

    // Ctrl+Z at the pause: the job stops and the shell takes the terminal back as it was.
    void Detener()
    {
        pty.Teclear("\x1a");
        ASSERT_HASTA(Detenido(programa));
        ASSERT_HASTA(pty.Muestra("$ "));
        esperado += GetParam().detenido + trabajo + "\n$ ";
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
        EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
    }

    // SIGSTOP from outside: the job stops with no word to it, and the shell takes the terminal back.
    void DetenerConSigstop()
    {
        ASSERT_TRUE(Enviar(programa, SIGSTOP));
        ASSERT_HASTA(Detenido(programa));
        ASSERT_HASTA(pty.Muestra("$ "));
    }

    // 'bg': the job goes on in the background, as the shell says.
    void SeguirEnSegundoPlano()
    {
        pty.Teclear("bg\r");
        esperado += std::string("bg\n") + GetParam().enSegundoPlano + trabajo + GetParam().finDeSegundoPlano + "\n";
    }

    // After 'bg', once the shell has shown its prompt: it tells of the job's stop at its read before the
    // prompt if it has learnt of it by then, else later.
    void ComprobarParadoAlLeer()
    {
        const std::string avisada = esperado + GetParam().paradoAlLeer + trabajo + "\n$ ";
        esperado += "$ ";
        if (pty.pantalla == EnPantalla(avisada)) {
            esperado = avisada;
        }
        ASSERT_EQ(pty.pantalla, EnPantalla(esperado));
    }

    // Settings changed at the shell with 'stty', intr set to ^G among them: the ones the terminal is to
    // have from then on.
    void CambiarAjustes(const std::string& stty)
    {
        pty.Teclear(stty + "\r");
        esperado += stty + "\n$ ";
        ASSERT_HASTA(pty.Muestra(stty + "\r\n$ "));
        finales = pty.Ajustes();
        ASSERT_EQ(finales.c_cc[VINTR], '\a');
    }

    // With the job stopped, settings changed at the shell, then 'fg' and a key: the wait's settings are
    // taken from them, and they are the ones left at the end.
    void CambiarAjustesYTerminar(const std::string& stty)
    {
        ASSERT_NO_FATAL_FAILURE(CambiarAjustes(stty));
        ASSERT_NO_FATAL_FAILURE(Reanudar(kAviso));
        ASSERT_NO_FATAL_FAILURE(TerminarConUnaTecla());
    }

    // 'fg': the job is back in front, waiting as before with the wait's settings taken from 'finales';
    // 'aviso' is what it shows then.
    void Reanudar(const std::string& aviso)
    {
        pty.Teclear("fg\r");
        esperado += "fg\n" + trabajo + "\n" + aviso;
        ASSERT_HASTA(pty.Muestra(EnPantalla(esperado).substr(pty.cursor)));
        ASSERT_HASTA(pty.ConAjustesDeEspera(finales));
        pty.SigueEsperando(programa);
    }

    // A key ends the wait, and the shell tells the program's status 0; 'fin' is what the program shows
    // then.
    void TerminarConUnaTecla(const std::string& fin = "\n")
    {
        pty.Teclear("x");
        ASSERT_HASTA(pty.Muestra("$ "));
        pty.Teclear("echo \"estado=$?\"\r");
        ASSERT_HASTA(pty.Muestra("estado=0\r\n$ "));
        esperado += fin + "$ echo \"estado=$?\"\nestado=0\n$ ";
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
        EXPECT_TRUE(MismosAjustes(pty.Ajustes(), finales));
    }

    const FicheroTemporal salida{"salida"};  // the file that SALIDA names
    termios antes{};                         // the settings the shell gave the terminal for the program
    termios finales{};                       // those it is to have after the program, 'antes' unless changed meanwhile
    pid_t programa = -1;
    std::string esperado;  // the whole screen so far, as the program and the shell write it
    std::string trabajo;   // the job's text in the shell's lines
};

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
    ASSERT_NO_FATAL_FAILURE(Reanudar(kAviso));
    ASSERT_NO_FATAL_FAILURE(TerminarConUnaTecla());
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

// With its output in a file, the program writes there exactly what an uninterrupted run writes: the
// shell's lines are on the terminal, not in the file, so the prompt is not repeated in it.
TEST_P(TerminalConShell, ConLaSalidaEnUnFicheroElAvisoNoSeRepite)
{
    EmpezarConLaSalidaEnUnFichero();
    pty.Teclear(kRespuestas);
    ASSERT_HASTA(pty.ConAjustesDeEspera(antes));
    programa = pty.PrimerPlano();
    ASSERT_NO_FATAL_FAILURE(Detener());
    ASSERT_NO_FATAL_FAILURE(Reanudar(""));
    ASSERT_NO_FATAL_FAILURE(TerminarConUnaTecla(""));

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
    EmpezarConLaSalidaEnUnFichero();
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
    ASSERT_NO_FATAL_FAILURE(Detener());
    SeguirEnSegundoPlano();
    esperado += "$ ";
    ASSERT_HASTA(pty.Muestra(EnPantalla(esperado).substr(pty.cursor)));

    // Room in the pipe: the program goes on to its pause, in the background.
    ASSERT_HASTA(tuberia.Muestra(kAviso));
    EXPECT_EQ(tuberia.pantalla, primero + lleno + dialogo.substr(primero.size()) + kAviso);
    ASSERT_HASTA(Detenido(programa));
    pty.LeerLoQueHay();
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));

    ASSERT_NO_FATAL_FAILURE(Reanudar(""));
    ASSERT_NO_FATAL_FAILURE(TerminarConUnaTecla(""));
    EXPECT_HASTA(tuberia.Muestra("\n"));
    EXPECT_EQ(tuberia.pantalla, primero + lleno + dialogo.substr(primero.size()) + kAviso + "\n");
}

// Settings changed at the shell while the job is stopped are the ones it had from then on: they are
// what the program leaves when it ends, and the wait's own are taken from them.
TEST_P(TerminalConShell, LosAjustesCambiadosConElTrabajoDetenidoSonLosQueQuedan)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(Detener());
    CambiarAjustesYTerminar("stty intr ^G -ixon");
}

// bash and its cases with SIGCONT set aside, which put their own settings back on a stop.
class TerminalConShellQueRestaura : public TerminalConShell {
protected:
    // SIGSTOP at the pause, and the shell's line for it, as for any stop.
    void DetenerConSigstopYVerLaParada()
    {
        ASSERT_NO_FATAL_FAILURE(DetenerConSigstop());
        esperado += GetParam().detenido + trabajo + "\n$ ";
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    }
};

// SIGSTOP stops the job without a word to it; continued in front, it still waits for one key without
// echo, and says so again. (A shell that does not put its own settings back on a stop is left the
// wait's settings by such a stop: nothing the program can prevent.)
TEST_P(TerminalConShellQueRestaura, UnTrabajoParadoConSigstopYReanudadoSigueEsperandoUnaTecla)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(DetenerConSigstopYVerLaParada());
    ASSERT_NO_FATAL_FAILURE(Reanudar(kAviso));
    ASSERT_NO_FATAL_FAILURE(TerminarConUnaTecla());
}

// Stopped by SIGSTOP with the wait's settings in force, then the settings changed at the shell: a kill
// that ends the job in the background leaves them as the person set them.
TEST_P(TerminalConShellQueRestaura, LosAjustesCambiadosTrasUnSigstopQuedanAlMatarElTrabajo)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(DetenerConSigstopYVerLaParada());
    ASSERT_NO_FATAL_FAILURE(CambiarAjustes("stty intr ^G"));
    pty.Teclear("kill %1\r");
    EXPECT_HASTA(Acabado(programa));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), finales));
}

// The same after SIGSTOP, which no handler sees: the settings the shell puts back and the person then
// changes are the ones taken up again on 'fg', and the ones left at the end.
TEST_P(TerminalConShellQueRestaura, LosAjustesCambiadosTrasUnSigstopSonLosQueQuedan)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(DetenerConSigstopYVerLaParada());
    CambiarAjustesYTerminar("stty intr ^G");
}

// dash, whose 'fg' always continues the job and which puts no settings of its own back on a stop.
class TerminalConDash : public TerminalConShell {};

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

// Stopped by SIGSTOP under a shell that puts no settings of its own back, so that the wait's stay in
// force, then continued in the background, where it stops at its read, and brought back: the settings
// it found are still the ones it leaves, never the wait's taken for them.
TEST_P(TerminalConDash, UnTrabajoParadoConSigstopYSeguidoEnSegundoPlanoDejaLosAjustes)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(DetenerConSigstop());
    const long long dormidas = ProcesoDe(programa).dormidas;
    pty.Teclear("bg\r");
    ASSERT_HASTA(pty.Muestra("$ "));
    // Stopped again, at its read, once it has run since the continue.
    ASSERT_HASTA(ProcesoDe(programa).dormidas > dormidas && Detenido(programa));
    // With echo off at its prompt, the shell shows what it writes and not what was typed.
    esperado += std::string("[1] + Stopped (signal)           ") + trabajo + "\n$ " + GetParam().enSegundoPlano +
                trabajo + "\n";
    pty.LeerLoQueHay();
    ASSERT_NO_FATAL_FAILURE(ComprobarParadoAlLeer());
    pty.Teclear("fg\r");
    ASSERT_HASTA(pty.Muestra(kAviso));
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    pty.SigueEsperando(programa);
    pty.Teclear("x");
    ASSERT_HASTA(pty.Muestra("$ "));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
    esperado += trabajo + "\n" + kAviso + "\n$ ";
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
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

const auto kNombreDelShell = [](const ::testing::TestParamInfo<CasoShell>& parametro) {
    return std::string(parametro.param.nombre);
};
INSTANTIATE_TEST_SUITE_P(Shells, TerminalConShell,
                         ::testing::Values(Bash(), Dash(), BashConSigcontBloqueado(), BashConSigcontIgnorado()),
                         kNombreDelShell);
INSTANTIATE_TEST_SUITE_P(Shells, TerminalConDash, ::testing::Values(Dash()), kNombreDelShell);
INSTANTIATE_TEST_SUITE_P(Shells, TerminalConShellQueDejaSusTrabajos, ::testing::Values(Dash()), kNombreDelShell);
INSTANTIATE_TEST_SUITE_P(Shells, TerminalConShellQueRestaura,
                         ::testing::Values(Bash(), BashConSigcontBloqueado(), BashConSigcontIgnorado()),
                         kNombreDelShell);

}  // namespace
