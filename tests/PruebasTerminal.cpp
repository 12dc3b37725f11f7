// The program on a pseudo-terminal: the pause shows its prompt on the report's line, waits for one
// key with echo off, and leaves the terminal's settings exactly as it found them, however it ends.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Consola.h"
#include "Pseudoterminal.h"

#include <fcntl.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>

namespace {

const char kAviso[] = "Presione una tecla para continuar . . . ";

// A parameterised case is named by its description.
template <typename Caso> std::string NombreDelCaso(const ::testing::TestParamInfo<Caso>& parametro)
{
    return parametro.param.descripcion;
}

// The processor time that 'proceso' has used, in clock ticks (user and system, from /proc).
long long TiempoDeCpu(pid_t proceso)
{
    std::ifstream stat("/proc/" + std::to_string(proceso) + "/stat");
    std::string linea;
    std::getline(stat, linea);
    std::istringstream campos(linea.substr(linea.rfind(") ") + 2));
    std::string campo;
    // The state is the third field; user and system time are the 14th and 15th.
    for (int i = 3; i < 14 && campos >> campo; ++i) {
    }
    long long usuario = 0;
    long long sistema = 0;
    campos >> usuario >> sistema;
    return usuario + sistema;
}

// The program started on the terminal as a child of the test, answered as a person would.
class Terminal : public ::testing::Test {
protected:
    // Starts the program; 'preparar' sets up, in the child, what the program inherits.
    void Arrancar(const std::function<void()>& preparar = [] {})
    {
        pty.Arrancar({ALUMNOS_PROGRAMA}, preparar);
    }

    // Answers each prompt, one line after the other, up to the pause; 'antesDeBuscar' runs once the
    // search prompt is shown.
    void LlegarALaPausa(const std::function<void()>& antesDeBuscar = [] {})
    {
        for (const std::string nombre : {"Luis", "Ana", "Pedro"}) {
            ASSERT_TRUE(pty.Esperar("Intro nombre\r\n")) << pty.pantalla;
            pty.Teclear(nombre + "\r");
            ASSERT_TRUE(pty.Esperar(nombre + "\r\n")) << pty.pantalla;
        }
        ASSERT_TRUE(pty.Esperar("Introduzca alumno a buscar")) << pty.pantalla;
        antesDeBuscar();
        pty.Teclear("Ana\r");
        ASSERT_TRUE(pty.Esperar(kAviso)) << pty.pantalla;
    }

    // Ended with status 0, and the terminal has the settings it had before the program started.
    void ComprobarFinNormal()
    {
        const int estado = pty.Fin();
        ASSERT_TRUE(WIFEXITED(estado)) << estado;
        EXPECT_EQ(WEXITSTATUS(estado), 0);
        EXPECT_TRUE(MismosAjustes(pty.Ajustes(), pty.iniciales));
    }

    // The whole screen of a run ended by a key: the echo of each answer, the dialogue, the prompt on
    // the report's line, no echo of the key, and the line ended.
    static std::string PantallaCompleta()
    {
        return EnPantalla(DialogoConEco() + kAviso + "\n");
    }

    Pseudoterminal pty;
};

TEST_F(Terminal, LaPausaEsperaUnaTeclaSinEcoYDejaElTerminalComoEstaba)
{
    Arrancar();
    LlegarALaPausa();

    // Still there, waiting, with echo and line editing off while it waits.
    ASSERT_TRUE(pty.AjustesDeEspera());
    EXPECT_TRUE(pty.SigueEsperando(pty.hijo)) << pty.pantalla;

    pty.Teclear("x");
    ComprobarFinNormal();
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
}

// How a caller sets signals aside before it starts the program: ignored (nohup, trap '' INT) or held
// back in the signal mask it inherits.
struct CasoApartadas {
    const char* descripcion;
    bool bloqueadas;  // held back; else ignored
};

class TerminalConSenalesApartadas : public Terminal, public ::testing::WithParamInterface<CasoApartadas> {};

// Signals the caller set aside stay so at the pause, as at every other point of the run.
TEST_P(TerminalConSenalesApartadas, UnaSenalApartadaAlArrancarSigueApartadaEnLaPausa)
{
    Arrancar([] {
        if (GetParam().bloqueadas) {
            sigset_t apartadas;
            sigemptyset(&apartadas);
            sigaddset(&apartadas, SIGINT);
            sigaddset(&apartadas, SIGHUP);
            sigprocmask(SIG_BLOCK, &apartadas, nullptr);
        } else {
            static_cast<void>(std::signal(SIGINT, SIG_IGN));
            static_cast<void>(std::signal(SIGHUP, SIG_IGN));
        }
    });
    LlegarALaPausa();
    ASSERT_TRUE(pty.AjustesDeEspera());

    // Ctrl+C goes first: were SIGINT let in, it would end the run before the key that ends it.
    pty.Teclear("\x03");
    ASSERT_EQ(kill(pty.hijo, SIGHUP), 0);
    EXPECT_TRUE(pty.SigueEsperando(pty.hijo)) << pty.pantalla;

    pty.Teclear("x");
    ComprobarFinNormal();
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
}

INSTANTIATE_TEST_SUITE_P(Casos, TerminalConSenalesApartadas,
                         ::testing::Values(CasoApartadas{"Ignoradas", false}, CasoApartadas{"Bloqueadas", true}),
                         NombreDelCaso<CasoApartadas>);

// A parent may leave the terminal non-blocking; the pause still waits for a key. The flag is set
// while the program is blocked reading the search word, so that only the pause meets it.
TEST_F(Terminal, ConLaEntradaSinBloqueoLaPausaEsperaUnaTecla)
{
    Arrancar();
    LlegarALaPausa([this] {
        ASSERT_TRUE(LlegaAlEstado(pty.hijo, 'S'));
        ASSERT_EQ(fcntl(pty.esclavo, F_SETFL, fcntl(pty.esclavo, F_GETFL) | O_NONBLOCK), 0);
    });
    ASSERT_TRUE(pty.AjustesDeEspera());
    const long long antes = TiempoDeCpu(pty.hijo);
    EXPECT_TRUE(pty.SigueEsperando(pty.hijo)) << pty.pantalla;
    // It waits asleep, not trying the read over and over: however long the test took to see it
    // waiting, the wait has used hardly any processor time.
    EXPECT_LT(TiempoDeCpu(pty.hijo) - antes, 10) << "clock ticks";

    pty.Teclear("x");
    ComprobarFinNormal();
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
}

// What the file at 'ruta' holds.
std::string Contenido(const std::string& ruta)
{
    std::ifstream fichero(ruta, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(fichero)), std::istreambuf_iterator<char>());
}

// Where the pause is when its terminal hangs up.
struct CasoColgar {
    const char* descripcion;
    bool detenido;  // stopped by SIGSTOP: the hang-up continues it, and its next read finds nothing
};

class TerminalQueCuelga : public Terminal, public ::testing::WithParamInterface<CasoColgar> {};

// A terminal that hangs up during the pause, with SIGHUP ignored (under nohup), fails the pause's read:
// that is a failed read like any other, with its line on standard error and status 1, never a key. The
// output goes to files, which the hang-up leaves as they were.
TEST_P(TerminalQueCuelga, UnTerminalQueCuelgaEnLaPausaEsUnaLecturaFallida)
{
    const std::string base = ::testing::TempDir() + "alumnos-" + std::to_string(getpid());
    const std::string salida = base + ".salida";
    const std::string errores = base + ".errores";
    Arrancar([&salida, &errores] {
        static_cast<void>(std::signal(SIGHUP, SIG_IGN));
        dup2(open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        dup2(open(errores.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    });
    pty.Teclear("Luis\rAna\rPedro\rAna\r");
    ASSERT_TRUE(pty.AjustesDeEspera());
    ASSERT_TRUE(pty.Esperar("Luis\r\nAna\r\nPedro\r\nAna\r\n")) << pty.pantalla;
    EXPECT_TRUE(pty.SigueEsperando(pty.hijo)) << pty.pantalla;
    EXPECT_EQ(pty.pantalla, "Luis\r\nAna\r\nPedro\r\nAna\r\n");
    if (GetParam().detenido) {
        ASSERT_EQ(kill(pty.hijo, SIGSTOP), 0);
        ASSERT_TRUE(LlegaAlEstado(pty.hijo, 'T'));
    }

    pty.Colgar();
    const int estado = pty.Fin();
    ASSERT_TRUE(WIFEXITED(estado)) << estado;
    EXPECT_EQ(WEXITSTATUS(estado), 1);
    EXPECT_EQ(Contenido(salida), Dialogo(false) + kAviso);
    EXPECT_EQ(Contenido(errores), "alumnos: no se pudo leer la entrada estandar: Input/output error\n");
    static_cast<void>(std::remove(salida.c_str()));
    static_cast<void>(std::remove(errores.c_str()));
}

INSTANTIATE_TEST_SUITE_P(Casos, TerminalQueCuelga,
                         ::testing::Values(CasoColgar{"Esperando", false}, CasoColgar{"ParadoConSigstop", true}),
                         NombreDelCaso<CasoColgar>);

// A paste of four lines, as a terminal sends it, each line ended by a carriage return.
const char kPegado[] = "echo linea-uno-de-cuatro\recho linea-dos-de-cuatro\recho linea-tres-de-cuatro\r"
                       "echo linea-cuatro-de-cuatro\r";

// One key press as it reaches the terminal, in one or more writes, and what follows it there.
struct CasoTecla {
    const char* descripcion;
    std::vector<std::string> trozos;
    int senal = 0;           // one that does not end the run, sent after the first piece; 0 for none
    std::string sobrante{};  // what is left for the next reader, as the terminal gives it to it
};

class TerminalTecla : public Terminal, public ::testing::WithParamInterface<CasoTecla> {};

// However the bytes of one key arrive, they are one press: the run ends and none of them is left for
// the shell to read after it; every byte after the press is left to it.
TEST_P(TerminalTecla, UnaTeclaEsUnaSolaPulsacionYDejaElRestoPendiente)
{
    Arrancar();
    LlegarALaPausa();
    ASSERT_TRUE(pty.AjustesDeEspera());
    ASSERT_TRUE(pty.SigueEsperando(pty.hijo)) << pty.pantalla;
    const CasoTecla& caso = GetParam();
    for (std::size_t i = 0; i < caso.trozos.size(); ++i) {
        // Each piece is sent once the program has read the one before and waits again, as over a slow
        // link; one that has ended meanwhile gets the rest anyway, and leaves it to the shell.
        const long long dormidas = DormidasDe(pty.hijo);
        pty.Teclear(caso.trozos[i]);
        static_cast<void>(pty.EsperaEntrada(pty.hijo, dormidas));
        if (i == 0 && caso.senal != 0) {
            ASSERT_EQ(kill(pty.hijo, caso.senal), 0);
            static_cast<void>(pty.EsperaEntrada(pty.hijo));
        }
    }
    ComprobarFinNormal();
    EXPECT_EQ(pty.Sobrantes(), caso.sobrante);
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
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
                      CasoTecla{"AltXYUnaLetraDeUnaVez", {"\x1bxy"}, 0, "y"},
                      CasoTecla{"DoscientasLetrasDeUnaVez", {std::string(200, 'x')}, 0, std::string(199, 'x')},
                      CasoTecla{"CuatroLineasPegadas", {kPegado}, 0, PegadoLeido().substr(1)},
                      // a letter that never ends: the byte that breaks it ends the press with it
                      CasoTecla{"LetraUtf8RotaYDosLetras", {"\xe2", "xy"}, 0, "y"}),
    NombreDelCaso<CasoTecla>);

struct CasoSenal {
    std::string descripcion;
    std::string teclas;  // sent from the keyboard, or empty to send 'senal' with kill
    int senal;
};

// Sends the case's signal to the program on 'pty': its keys from the keyboard, or the signal itself.
void EnviarSenal(Pseudoterminal& pty, const CasoSenal& caso)
{
    if (!caso.teclas.empty()) {
        pty.Teclear(caso.teclas);
    } else {
        ASSERT_EQ(kill(pty.hijo, caso.senal), 0);
    }
}

// The program ended by 'senal', the way that signal always ends it, with the terminal's settings as
// they were before it started.
void ComprobarFinPorSenal(Pseudoterminal& pty, int senal)
{
    const int estado = pty.Fin();
    ASSERT_TRUE(WIFSIGNALED(estado)) << estado;
    EXPECT_EQ(WTERMSIG(estado), senal);
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), pty.iniciales));
}

class TerminalInterrumpido : public Terminal, public ::testing::WithParamInterface<CasoSenal> {};

TEST_P(TerminalInterrumpido, UnaSenalDuranteLaPausaDejaElTerminalComoEstaba)
{
    const CasoSenal& caso = GetParam();
    // The program starts with the signal's default action, whatever the test's own; the sanitizers'
    // handlers for faults would otherwise take a fault signal sent from outside as a crash to report.
    Arrancar([senal = caso.senal] {
        static_cast<void>(std::signal(senal, SIG_DFL));
        const char* const opciones = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS",
               (std::string(opciones != nullptr ? opciones : "") + ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0")
                   .c_str(),
               1);
    });
    LlegarALaPausa();
    // The wait's settings are in force, so a signal that left them behind would show.
    ASSERT_TRUE(pty.AjustesDeEspera());
    ASSERT_NO_FATAL_FAILURE(EnviarSenal(pty, caso));
    ComprobarFinPorSenal(pty, caso.senal);
}

// The keys that end a run, and every catchable signal whose default action ends the process: the
// real-time ones all end it too.
std::vector<CasoSenal> SenalesDeFin()
{
    std::vector<CasoSenal> casos{{"CtrlC", "\x03", SIGINT}, {"CtrlBarra", "\x1c", SIGQUIT}};
    const std::pair<const char*, int> nombradas[] = {
        {"SIGHUP", SIGHUP},   {"SIGINT", SIGINT},       {"SIGQUIT", SIGQUIT},     {"SIGILL", SIGILL},
        {"SIGTRAP", SIGTRAP}, {"SIGABRT", SIGABRT},     {"SIGBUS", SIGBUS},       {"SIGFPE", SIGFPE},
        {"SIGUSR1", SIGUSR1}, {"SIGSEGV", SIGSEGV},     {"SIGUSR2", SIGUSR2},     {"SIGPIPE", SIGPIPE},
        {"SIGALRM", SIGALRM}, {"SIGTERM", SIGTERM},     {"SIGSTKFLT", SIGSTKFLT}, {"SIGXCPU", SIGXCPU},
        {"SIGXFSZ", SIGXFSZ}, {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},     {"SIGPOLL", SIGPOLL},
        {"SIGPWR", SIGPWR},   {"SIGSYS", SIGSYS},
    };
    for (const auto& [nombre, senal] : nombradas) {
        casos.push_back({nombre, "", senal});
    }
    for (int senal = SIGRTMIN; senal <= SIGRTMAX; ++senal) {
        casos.push_back({senal == SIGRTMIN   ? std::string("SIGRTMIN")
                         : senal == SIGRTMAX ? std::string("SIGRTMAX")
                                             : "SIGRTMINmas" + std::to_string(senal - SIGRTMIN),
                         "", senal});
    }
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Casos, TerminalInterrumpido, ::testing::ValuesIn(SenalesDeFin()), NombreDelCaso<CasoSenal>);

// Run by a terminal emulator, or after an 'exec', the program's process group is orphaned: the system
// does not stop it, so there is nothing to continue and nothing to say again; it just goes on waiting.
class TerminalHuerfano : public Terminal, public ::testing::WithParamInterface<CasoSenal> {};

TEST_P(TerminalHuerfano, UnaParadaQueNoDetieneNoCambiaNadaEnLaPausa)
{
    const CasoSenal& caso = GetParam();
    Arrancar();
    LlegarALaPausa();
    ASSERT_TRUE(pty.AjustesDeEspera());
    for (int vez = 0; vez < 2; ++vez) {
        // Taken once the program has woken for it and waits again.
        const long long dormidas = DormidasDe(pty.hijo);
        ASSERT_NO_FATAL_FAILURE(EnviarSenal(pty, caso));
        EXPECT_TRUE(pty.SigueEsperando(pty.hijo, dormidas)) << pty.pantalla;
        ASSERT_TRUE(pty.AjustesDeEspera());
    }

    pty.Teclear("x");
    ComprobarFinNormal();
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
}

// A burst of stops and continues, as a program that sends them in a loop: each is taken whole, one
// after the other, never one inside another, so the wait ends on its key with the terminal as it was.
TEST_F(Terminal, UnaRafagaDeParadasNoDejaElTerminalCambiado)
{
    // The program ends in the middle of the burst. Leak checking at exit traces the process, which
    // the burst's stops can hold for ever; every other run checks for leaks.
    Arrancar([] {
        const char* const opciones = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(opciones != nullptr ? opciones : "") + ":detect_leaks=0").c_str(), 1);
    });
    LlegarALaPausa();
    ASSERT_TRUE(pty.AjustesDeEspera());
    // The key comes in the middle of the burst, which a process of its own sends until the program
    // has ended; it says when the first thousand signals are sent.
    int enMarcha[2];
    ASSERT_EQ(pipe(enMarcha), 0);
    const pid_t rafaga = fork();
    ASSERT_GE(rafaga, 0);
    if (rafaga == 0) {
        const int senales[] = {SIGTSTP, SIGCONT, SIGTTIN, SIGTTOU};
        for (unsigned vez = 0; vez < 1000000; ++vez) {
            if (vez == 1000 && write(enMarcha[1], "1", 1) != 1) {
                break;
            }
            if (kill(pty.hijo, senales[vez % 4]) != 0 || (vez % 64 == 0 && EstadoDe(pty.hijo) == 'Z')) {
                break;
            }
        }
        _exit(0);
    }
    close(enMarcha[1]);
    char senal = 0;
    EXPECT_EQ(read(enMarcha[0], &senal, 1), 1);
    close(enMarcha[0]);
    pty.Teclear("x");
    ASSERT_EQ(waitpid(rafaga, nullptr, 0), rafaga);
    static_cast<void>(kill(pty.hijo, SIGCONT));
    ComprobarFinNormal();
}

// With standard input a terminal that is not its controlling one (the program in a session of its own,
// as 'setsid' starts it), there is no job control to mind: the pause waits for its key as anywhere.
TEST_F(Terminal, EnOtraSesionLaPausaEsperaUnaTecla)
{
    pty.Arrancar({"setsid", "-w", ALUMNOS_PROGRAMA});
    LlegarALaPausa();
    ASSERT_TRUE(pty.AjustesDeEspera());
    EXPECT_TRUE(pty.SigueEsperando()) << pty.pantalla;

    pty.Teclear("x");
    ComprobarFinNormal();
    EXPECT_EQ(pty.pantalla, PantallaCompleta());
}

// The program with its output on a terminal of its own, 'salida', and its standard error in a file.
class TerminalConOtraSalida : public Terminal {
protected:
    void TearDown() override
    {
        static_cast<void>(std::remove(errores.c_str()));
    }

    // Starts the program, answered up to its pause; 'sinBloqueo' makes its output description
    // non-blocking.
    void LlegarALaPausaConOtraSalida(bool sinBloqueo)
    {
        Arrancar([this, sinBloqueo] {
            dup2(open(salida.nombre.c_str(), O_WRONLY | O_NOCTTY | (sinBloqueo ? O_NONBLOCK : 0)), STDOUT_FILENO);
            close(salida.maestro);
            dup2(open(errores.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        });
        pty.Teclear("Luis\rAna\rPedro\rAna\r");
        ASSERT_TRUE(salida.Esperar(kAviso)) << salida.pantalla;
        ASSERT_TRUE(pty.Esperar("Luis\r\nAna\r\nPedro\r\nAna\r\n")) << pty.pantalla;
        ASSERT_TRUE(pty.AjustesDeEspera());
        ASSERT_TRUE(pty.SigueEsperando(pty.hijo)) << pty.pantalla;
        EXPECT_EQ(salida.pantalla, mostrado);
    }

    // Stops the program and continues it. SIGSTOP is no stop a handler sees, so a continue is all the
    // program knows of it.
    void PararYContinuar()
    {
        ASSERT_EQ(kill(pty.hijo, SIGSTOP), 0);
        ASSERT_TRUE(LlegaAlEstado(pty.hijo, 'T'));
        ASSERT_EQ(kill(pty.hijo, SIGCONT), 0);
    }

    Pseudoterminal salida;
    const std::string errores = ::testing::TempDir() + "alumnos-errores-" + std::to_string(getpid());
    const std::string mostrado = EnPantalla(Dialogo(false) + kAviso);  // what the output shows up to the pause
};

// With its output a pipe whose reader goes away during the pause, the line end after the key meets the
// broken pipe as any write does: the program dies by SIGPIPE, which the pause held back only while it
// waited, and says nothing.
TEST_F(Terminal, UnaTuberiaRotaDuranteLaPausaTerminaPorSigpipe)
{
    const std::string errores = ::testing::TempDir() + "alumnos-errores-" + std::to_string(getpid());
    int tuberia[2];
    ASSERT_EQ(pipe(tuberia), 0);
    Arrancar([&tuberia, &errores] {
        static_cast<void>(std::signal(SIGPIPE, SIG_DFL));
        dup2(tuberia[1], STDOUT_FILENO);
        close(tuberia[0]);
        close(tuberia[1]);
        dup2(open(errores.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    });
    close(tuberia[1]);
    pty.Teclear("Luis\rAna\rPedro\rAna\r");
    // What reaches the pipe, up to the prompt.
    const std::string mostrado = Dialogo(false) + kAviso;
    std::string leido;
    const auto hasta = std::chrono::steady_clock::now() + kLimite;
    for (char bytes[4096]; leido.size() < mostrado.size();) {
        ASSERT_LT(std::chrono::steady_clock::now(), hasta) << leido;
        pollfd pf{tuberia[0], POLLIN, 0};
        if (poll(&pf, 1, 100) > 0) {
            const ssize_t n = read(tuberia[0], bytes, sizeof bytes);
            ASSERT_GT(n, 0) << leido;
            leido.append(bytes, static_cast<std::size_t>(n));
        }
    }
    EXPECT_EQ(leido, mostrado);
    ASSERT_TRUE(pty.Esperar("Luis\r\nAna\r\nPedro\r\nAna\r\n")) << pty.pantalla;
    ASSERT_TRUE(pty.AjustesDeEspera());
    ASSERT_TRUE(pty.SigueEsperando(pty.hijo)) << pty.pantalla;
    close(tuberia[0]);

    pty.Teclear("x");
    const int estado = pty.Fin();
    EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGPIPE) << "wait status " << estado;
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), pty.iniciales));
    EXPECT_EQ(pty.pantalla, "Luis\r\nAna\r\nPedro\r\nAna\r\n");
    EXPECT_EQ(Contenido(errores), "");
    static_cast<void>(std::remove(errores.c_str()));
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
    const long long escrituras = EscriturasDe(pty.hijo);
    ASSERT_NO_FATAL_FAILURE(PararYContinuar());
    // The prompt's write has been tried once the program has made a write call and waits again.
    const auto hasta = std::chrono::steady_clock::now() + kLimite;
    while (EscriturasDe(pty.hijo) <= escrituras) {
        ASSERT_LT(std::chrono::steady_clock::now(), hasta) << "the program wrote nothing after the continue";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(pty.SigueEsperando(pty.hijo)) << pty.pantalla;
    GetParam().luego(salida);

    pty.Teclear("x");
    const int estado = pty.Fin();
    ASSERT_TRUE(WIFEXITED(estado)) << estado;
    EXPECT_EQ(WEXITSTATUS(estado), 1);
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), pty.iniciales));
    EXPECT_EQ(pty.pantalla, "Luis\r\nAna\r\nPedro\r\nAna\r\n");
    salida.LeerLoQueHay();
    EXPECT_EQ(salida.pantalla, mostrado);
    EXPECT_EQ(Contenido(errores), GetParam().error);
}

// The output stopped as Ctrl+S stops it: a non-blocking write to it fails at once, and once it is
// started again later writes would succeed, so only the prompt's write fails.
void Detener(const Pseudoterminal& salida)
{
    ASSERT_EQ(tcflow(salida.esclavo, TCOOFF), 0);
}

void Reanudar(const Pseudoterminal& salida)
{
    ASSERT_EQ(tcflow(salida.esclavo, TCOON), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TerminalAvisoFallido,
    ::testing::Values(CasoAvisoFallido{"SalidaColgada", false, [](Pseudoterminal& salida) { salida.Colgar(); },
                                       [](Pseudoterminal&) {},
                                       "alumnos: no se pudo escribir en la salida estandar: Input/output error\n"},
                      CasoAvisoFallido{
                          "SalidaDetenida", true, Detener, Reanudar,
                          "alumnos: no se pudo escribir en la salida estandar: Resource temporarily unavailable\n"}),
    NombreDelCaso<CasoAvisoFallido>);

// Whether 'proceso' comes to sleep in a write, as on an output that does not move or a full pipe.
bool DuermeEscribiendo(pid_t proceso)
{
    const auto hasta = std::chrono::steady_clock::now() + kLimite;
    for (;; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
        std::ifstream llamada("/proc/" + std::to_string(proceso) + "/syscall");
        long long numero = -1;
        if (llamada >> numero && (numero == SYS_write || numero == SYS_writev) && EstadoDe(proceso) == 'S') {
            return true;
        }
        if (std::chrono::steady_clock::now() > hasta) {
            return false;
        }
    }
}

class TerminalConLaSalidaParada : public TerminalConOtraSalida, public ::testing::WithParamInterface<CasoSenal> {};

// The output stopped for good, as Ctrl+S or a hung link leaves it: the prompt shown again after a
// continue waits to be written, and a signal that ends the program ends it there all the same, the
// terminal as it was and nothing more written.
TEST_P(TerminalConLaSalidaParada, UnaSenalTerminaAunqueElAvisoNoPuedaEscribirse)
{
    const CasoSenal& caso = GetParam();
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaConOtraSalida(false));
    ASSERT_NO_FATAL_FAILURE(Detener(salida));
    ASSERT_NO_FATAL_FAILURE(PararYContinuar());
    ASSERT_TRUE(DuermeEscribiendo(pty.hijo));
    ASSERT_NO_FATAL_FAILURE(EnviarSenal(pty, caso));
    ASSERT_NO_FATAL_FAILURE(ComprobarFinPorSenal(pty, caso.senal));
    EXPECT_EQ(pty.pantalla, "Luis\r\nAna\r\nPedro\r\nAna\r\n");
    ASSERT_NO_FATAL_FAILURE(Reanudar(salida));
    salida.LeerLoQueHay();
    EXPECT_EQ(salida.pantalla, mostrado);
    EXPECT_EQ(Contenido(errores), "");
}

INSTANTIATE_TEST_SUITE_P(Casos, TerminalConLaSalidaParada,
                         ::testing::Values(CasoSenal{"CtrlC", "\x03", SIGINT}, CasoSenal{"SIGTERM", "", SIGTERM}),
                         NombreDelCaso<CasoSenal>);

INSTANTIATE_TEST_SUITE_P(Casos, TerminalHuerfano,
                         ::testing::Values(CasoSenal{"CtrlZ", "\x1a", SIGTSTP}, CasoSenal{"SIGTSTP", "", SIGTSTP},
                                           CasoSenal{"SIGTTIN", "", SIGTTIN}, CasoSenal{"SIGTTOU", "", SIGTTOU}),
                         NombreDelCaso<CasoSenal>);

// The program run by an interactive shell with job control, as a person at a terminal runs it. The
// shell is given the paths in the environment, so that what is typed and what the shell's job lines
// show are the same wherever the build is, a folder with blanks in its name included.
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

// The command that starts 'shell' with no environment but that: the paths, SALIDA naming 'salida'.
std::vector<std::string> EnSuEntorno(const CasoShell& shell, const std::string& salida)
{
    const char* const ruta = std::getenv("PATH");
    std::vector<std::string> orden{"env",
                                   "-i",
                                   std::string("PATH=") + (ruta != nullptr ? ruta : "/usr/bin:/bin"),
                                   "PS1=$ ",
                                   "HISTFILE=",
                                   std::string("PROGRAMA=") + ALUMNOS_PROGRAMA,
                                   "SALIDA=" + salida};
    orden.insert(orden.end(), shell.orden.begin(), shell.orden.end());
    return orden;
}

// The file that SALIDA names; those named after it end so.
std::string RutaDeLaSalida()
{
    return ::testing::TempDir() + "alumnos-salida-" + std::to_string(getpid());
}
const char* const kDeLaSalida[] = {"", ".errores", ".estado"};

// The first child of 'proceso', as the system lists its children; 0 if it has none.
pid_t HijoDe(pid_t proceso)
{
    std::ifstream hijos("/proc/" + std::to_string(proceso) + "/task/" + std::to_string(proceso) + "/children");
    pid_t hijo = 0;
    hijos >> hijo;
    return hijo;
}

// Waits until 'proceso' has slept again since it had slept 'dormidas' times, and is stopped.
void SeDetieneOtraVez(pid_t proceso, long long dormidas)
{
    const auto hasta = std::chrono::steady_clock::now() + kLimite;
    while (DormidasDe(proceso) <= dormidas || EstadoDe(proceso) != 'T') {
        ASSERT_LT(std::chrono::steady_clock::now(), hasta) << "state " << EstadoDe(proceso);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class TerminalConShell : public Terminal, public ::testing::WithParamInterface<CasoShell> {
protected:
    void SetUp() override
    {
        salida = RutaDeLaSalida();
        pty.Arrancar(EnSuEntorno(GetParam(), salida),
                     [bloquear = GetParam().sigcontBloqueado, ignorar = GetParam().sigcontIgnorado] {
                         sigset_t continuar;
                         sigemptyset(&continuar);
                         sigaddset(&continuar, SIGCONT);
                         sigprocmask(bloquear ? SIG_BLOCK : SIG_UNBLOCK, &continuar, nullptr);
                         static_cast<void>(std::signal(SIGCONT, ignorar ? SIG_IGN : SIG_DFL));
                     });
        ASSERT_TRUE(pty.Esperar("$ ")) << pty.pantalla;
        antes = pty.Ajustes();
        finales = antes;
        esperado = "$ ";
    }

    // The program is not the test's child; one that a failed case leaves behind must not outlive it,
    // nor any other process of its job.
    void TearDown() override
    {
        if (programa > 0) {
            kill(-programa, SIGKILL);
        }
        for (const char* fin : kDeLaSalida) {
            static_cast<void>(std::remove((salida + fin).c_str()));
        }
    }

    // Runs the program at the shell's prompt, answered up to its pause.
    void LlegarALaPausaDesdeLaShell()
    {
        pty.Teclear(std::string(kOrden) + "\r");
        ASSERT_NO_FATAL_FAILURE(LlegarALaPausa());
        programa = pty.PrimerPlano();
        ASSERT_TRUE(pty.AjustesDeEspera(antes));
        esperado += std::string(kOrden) + "\n" + DialogoConEco() + kAviso;
        trabajo = GetParam().trabajo;
    }

    // Ctrl+Z at the pause: the job stops and the shell takes the terminal back as it was.
    void Detener()
    {
        pty.Teclear("\x1a");
        ASSERT_TRUE(LlegaAlEstado(programa, 'T'));
        ASSERT_TRUE(pty.Esperar("$ ")) << pty.pantalla;
        esperado += GetParam().detenido + trabajo + "\n$ ";
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
        EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
    }

    // SIGSTOP from outside: the job stops with no word to it, and the shell takes the terminal back.
    void DetenerConSigstop()
    {
        ASSERT_EQ(kill(programa, SIGSTOP), 0);
        ASSERT_TRUE(LlegaAlEstado(programa, 'T'));
        ASSERT_TRUE(pty.Esperar("$ ")) << pty.pantalla;
    }

    // 'fg': the job is back in front, waiting as before; 'aviso' is what it shows then.
    void Reanudar(const std::string& aviso)
    {
        pty.Teclear("fg\r");
        esperado += "fg\n" + trabajo + "\n" + aviso;
        ASSERT_TRUE(pty.Esperar(EnPantalla(esperado).substr(pty.cursor))) << pty.pantalla;
        ASSERT_TRUE(pty.AjustesDeEspera(finales));
        EXPECT_TRUE(pty.SigueEsperando(programa)) << pty.pantalla;
    }

    // A key ends the wait, and the shell tells the program's status 0; 'fin' is what the program shows
    // then.
    void TerminarConUnaTecla(const std::string& fin = "\n")
    {
        pty.Teclear("x");
        ASSERT_TRUE(pty.Esperar("$ ")) << pty.pantalla;
        pty.Teclear("echo \"estado=$?\"\r");
        ASSERT_TRUE(pty.Esperar("estado=0\r\n$ ")) << pty.pantalla;
        esperado += fin + "$ echo \"estado=$?\"\nestado=0\n$ ";
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
        EXPECT_TRUE(MismosAjustes(pty.Ajustes(), finales));
    }

    termios antes{};    // the settings the shell gave the terminal for the program
    termios finales{};  // those it is to have after the program, 'antes' unless changed meanwhile
    pid_t programa = -1;
    std::string salida;    // the file that SALIDA names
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
        ASSERT_TRUE(pty.Esperar("kill %1\r\n$ ")) << pty.pantalla;
        EXPECT_EQ(EstadoDe(programa), 'T');
        pty.Teclear("fg\r");
        ASSERT_TRUE(pty.Esperar("Terminated\r\n$ ")) << pty.pantalla;
        esperado += "kill %1\n$ fg\n" + trabajo + "\nTerminated\n$ ";
        EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    }
    EXPECT_TRUE(LlegaAlEstado(programa, 0)) << "state " << EstadoDe(programa);
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
}

// Continued in the background, the job leaves the terminal to the shell: no settings of its own, no
// prompt under the shell's. Its read stops it again, and in front it waits as before.
TEST_P(TerminalConShell, UnTrabajoSeguidoEnSegundoPlanoNoTocaElTerminal)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(Detener());
    pty.Teclear("bg\r");
    esperado += std::string("bg\n") + GetParam().enSegundoPlano + trabajo + GetParam().finDeSegundoPlano + "\n";
    ASSERT_TRUE(pty.Esperar("$ ")) << pty.pantalla;
    ASSERT_TRUE(LlegaAlEstado(programa, 'T'));
    pty.LeerLoQueHay();
    // The shell tells of the new stop before its prompt if it has learnt of it by then, else later.
    const std::string avisada = esperado + GetParam().paradoAlLeer + trabajo + "\n$ ";
    esperado += "$ ";
    if (pty.pantalla == EnPantalla(avisada)) {
        esperado = avisada;
    }
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
    ASSERT_NO_FATAL_FAILURE(Reanudar(kAviso));
    ASSERT_NO_FATAL_FAILURE(TerminarConUnaTecla());
}

// 'bg' and at once 'fg', before the job has stopped again at its read: whenever the 'fg' comes, the
// job is back in front waiting, never stopped there by a stop it meant for the background.
// dash's 'fg' always continues the job (bash's does not continue one it still believes running, so
// there any reader may stop in front), and dash puts no settings of its own back on a stop.
class TerminalConDash : public TerminalConShell {};

TEST_P(TerminalConDash, UnTrabajoSeguidoEnSegundoPlanoYTraidoEnSeguidaSigueEsperando)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    for (int vez = 0; vez < 50; ++vez) {
        ASSERT_NO_FATAL_FAILURE(Detener());
        pty.Teclear("bg\r");
        esperado += std::string("bg\n") + GetParam().enSegundoPlano + trabajo + GetParam().finDeSegundoPlano + "\n";
        ASSERT_TRUE(pty.Esperar(EnPantalla(esperado).substr(pty.cursor))) << pty.pantalla;
        ASSERT_TRUE(pty.Esperar("$ ")) << pty.pantalla;
        // The shell tells of the stop at the read before its prompt if it has learnt of it by then.
        const std::string avisada = esperado + GetParam().paradoAlLeer + trabajo + "\n$ ";
        esperado += "$ ";
        if (pty.pantalla == EnPantalla(avisada)) {
            esperado = avisada;
        }
        ASSERT_EQ(pty.pantalla, EnPantalla(esperado));
        ASSERT_NO_FATAL_FAILURE(Reanudar(kAviso));
    }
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

// A paste at the pause: its first byte is the key, and the shell gets the rest as it was pasted. What
// is left of the first line calls a function that shows it; the three others are run whole.
TEST_P(TerminalConShell, UnaPegadaEnLaPausaDejaALaShellTodoMenosSuPrimerByte)
{
    const std::string orden = std::string("cho() { echo \"[cho $*]\"; }; ") + kOrden;
    pty.Teclear(orden + "\r");
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausa());
    programa = pty.PrimerPlano();
    ASSERT_TRUE(pty.AjustesDeEspera(antes));
    ASSERT_TRUE(pty.SigueEsperando(programa)) << pty.pantalla;
    pty.Teclear(kPegado);
    ASSERT_TRUE(pty.Esperar("linea-cuatro-de-cuatro\r\n$ ")) << pty.pantalla;
    // Typed with the wait's echo off, the paste itself is not shown.
    esperado +=
        orden + "\n" + DialogoConEco() + kAviso +
        "\n$ [cho linea-uno-de-cuatro]\n$ linea-dos-de-cuatro\n$ linea-tres-de-cuatro\n$ linea-cuatro-de-cuatro\n$ ";
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
}

// With its output in a file, the program writes there exactly what an uninterrupted run writes: the
// shell's lines are on the terminal, not in the file, so the prompt is not repeated in it.
TEST_P(TerminalConShell, ConLaSalidaEnUnFicheroElAvisoNoSeRepite)
{
    pty.Teclear(std::string(kOrdenAFichero) + "\r");
    pty.Teclear("Luis\rAna\rPedro\rAna\r");
    ASSERT_TRUE(pty.AjustesDeEspera(antes));
    programa = pty.PrimerPlano();
    esperado += std::string(kOrdenAFichero) + "\nLuis\nAna\nPedro\nAna\n";
    trabajo = GetParam().trabajoAFichero;
    ASSERT_NO_FATAL_FAILURE(Detener());
    ASSERT_NO_FATAL_FAILURE(Reanudar(""));
    ASSERT_NO_FATAL_FAILURE(TerminarConUnaTecla(""));

    EXPECT_EQ(Contenido(salida), Dialogo(false) + kAviso + "\n");
}

// Adds to 'leido' what the pipe 'tuberia' holds until it ends with 'hasta'; false if it does not within
// the limit.
bool LeerHasta(int tuberia, std::string& leido, const std::string& hasta)
{
    const auto limite = std::chrono::steady_clock::now() + kLimite;
    char bytes[4096];
    while (leido.size() < hasta.size() || leido.compare(leido.size() - hasta.size(), hasta.size(), hasta) != 0) {
        pollfd pf{tuberia, POLLIN, 0};
        if (std::chrono::steady_clock::now() > limite) {
            return false;
        }
        if (poll(&pf, 1, 100) > 0) {
            const ssize_t n = read(tuberia, bytes, sizeof bytes);
            if (n <= 0) {
                return false;
            }
            leido.append(bytes, static_cast<std::size_t>(n));
        }
    }
    return true;
}

// A descriptor of the test's own, closed whatever way the test ends.
struct Descriptor {
    explicit Descriptor(int abierto) : numero(abierto)
    {
    }
    ~Descriptor()
    {
        if (numero >= 0) {
            close(numero);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int numero;
};

// A job stopped after its last answer, before its pause, and continued in the background reaches the
// pause there: it stops at once, as a read would stop it, and leaves the shell's settings alone; in
// front it waits as ever. Its output is a pipe kept full until then, which holds it before the pause.
TEST_P(TerminalConShell, UnTrabajoQueLlegaALaPausaEnSegundoPlanoSeDetieneSinTocarElTerminal)
{
    ASSERT_EQ(mkfifo(salida.c_str(), 0600), 0);
    const Descriptor lector(open(salida.c_str(), O_RDONLY | O_NONBLOCK));
    const Descriptor relleno(open(salida.c_str(), O_WRONLY | O_NONBLOCK));
    ASSERT_GE(lector.numero, 0);
    ASSERT_GE(relleno.numero, 0);
    const int capacidad = fcntl(relleno.numero, F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacidad, 0);
    pty.Teclear(std::string(kOrdenAFichero) + "\r");
    pty.Teclear("Luis\rAna\rPedro\r");
    // What it writes up to the last prompt for an answer, and after it.
    const std::string dialogo = Dialogo(false);
    const std::string busqueda = "Introduzca alumno a buscar";
    const std::string primero = dialogo.substr(0, dialogo.find(busqueda) + busqueda.size());
    std::string leido;
    ASSERT_TRUE(LeerHasta(lector.numero, leido, primero)) << leido;
    EXPECT_EQ(leido, primero);
    programa = pty.PrimerPlano();
    ASSERT_TRUE(pty.EsperaEntrada(programa));
    // The pipe full, the program's next write waits for room.
    const std::string lleno(static_cast<std::size_t>(capacidad), '.');
    ASSERT_EQ(write(relleno.numero, lleno.data(), lleno.size()), static_cast<ssize_t>(lleno.size()));
    pty.Teclear("Ana\r");
    ASSERT_TRUE(DuermeEscribiendo(programa)) << "the program does not wait to write";
    esperado += std::string(kOrdenAFichero) + "\nLuis\nAna\nPedro\nAna\n";
    trabajo = GetParam().trabajoAFichero;
    // Ctrl+Z is echoed as the shell's settings echo it: the pause's are not in force yet.
    esperado += "^Z";
    ASSERT_NO_FATAL_FAILURE(Detener());
    pty.Teclear("bg\r");
    esperado += std::string("bg\n") + GetParam().enSegundoPlano + trabajo + GetParam().finDeSegundoPlano + "\n$ ";
    ASSERT_TRUE(pty.Esperar(EnPantalla(esperado).substr(pty.cursor))) << pty.pantalla;

    // Room in the pipe: the program goes on to its pause, in the background.
    leido.clear();
    const std::string resto = lleno + dialogo.substr(primero.size()) + kAviso;
    ASSERT_TRUE(LeerHasta(lector.numero, leido, resto)) << leido;
    EXPECT_EQ(leido, resto);
    ASSERT_TRUE(LlegaAlEstado(programa, 'T'));
    pty.LeerLoQueHay();
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));

    ASSERT_NO_FATAL_FAILURE(Reanudar(""));
    ASSERT_NO_FATAL_FAILURE(TerminarConUnaTecla(""));
    leido.clear();
    EXPECT_TRUE(LeerHasta(lector.numero, leido, "\n"));
    EXPECT_EQ(leido, "\n");
}

// Settings changed at the shell while the job is stopped are the ones it had from then on: they are
// what the program leaves when it ends, and the wait's own are taken from them.
TEST_P(TerminalConShell, LosAjustesCambiadosConElTrabajoDetenidoSonLosQueQuedan)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(Detener());
    pty.Teclear("stty intr ^G -ixon\r");
    esperado += "stty intr ^G -ixon\n$ ";
    ASSERT_TRUE(pty.Esperar("stty intr ^G -ixon\r\n$ ")) << pty.pantalla;
    finales = pty.Ajustes();
    ASSERT_EQ(finales.c_cc[VINTR], '\a');
    ASSERT_NO_FATAL_FAILURE(Reanudar(kAviso));
    EXPECT_EQ(pty.Ajustes().c_cc[VINTR], '\a');
    ASSERT_NO_FATAL_FAILURE(TerminarConUnaTecla());
}

// SIGSTOP stops the job without a word to it; continued in front, it still waits for one key without
// echo, and says so again. (A shell that does not put its own settings back on a stop is left the
// wait's settings by such a stop: nothing the program can prevent.)
class TerminalConShellQueRestaura : public TerminalConShell {};

TEST_P(TerminalConShellQueRestaura, UnTrabajoParadoConSigstopYReanudadoSigueEsperandoUnaTecla)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(DetenerConSigstop());
    esperado += GetParam().detenido + trabajo + "\n$ ";
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
    ASSERT_NO_FATAL_FAILURE(Reanudar(kAviso));
    ASSERT_NO_FATAL_FAILURE(TerminarConUnaTecla());
}

// Stopped by SIGSTOP with the wait's settings in force, then the settings changed at the shell: a kill
// that ends the job in the background leaves them as the person set them.
TEST_P(TerminalConShellQueRestaura, LosAjustesCambiadosTrasUnSigstopQuedanAlMatarElTrabajo)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(DetenerConSigstop());
    pty.Teclear("stty intr ^G\r");
    ASSERT_TRUE(pty.Esperar("stty intr ^G\r\n$ ")) << pty.pantalla;
    finales = pty.Ajustes();
    ASSERT_EQ(finales.c_cc[VINTR], '\a');
    pty.Teclear("kill %1\r");
    EXPECT_TRUE(LlegaAlEstado(programa, 0)) << "state " << EstadoDe(programa);
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), finales));
}

// The same after SIGSTOP, which no handler sees: the settings the shell puts back and the person then
// changes are the ones taken up again on 'fg', and the ones left at the end.
TEST_P(TerminalConShellQueRestaura, LosAjustesCambiadosTrasUnSigstopSonLosQueQuedan)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(DetenerConSigstop());
    esperado += GetParam().detenido + trabajo + "\n$ stty intr ^G\n$ ";
    pty.Teclear("stty intr ^G\r");
    ASSERT_TRUE(pty.Esperar("stty intr ^G\r\n$ ")) << pty.pantalla;
    finales = pty.Ajustes();
    ASSERT_EQ(finales.c_cc[VINTR], '\a');
    ASSERT_NO_FATAL_FAILURE(Reanudar(kAviso));
    EXPECT_EQ(pty.Ajustes().c_cc[VINTR], '\a');
    ASSERT_NO_FATAL_FAILURE(TerminarConUnaTecla());
}

// Stopped by SIGSTOP under a shell that puts no settings of its own back, so that the wait's stay in
// force, then continued in the background, where it stops at its read, and brought back: the settings
// it found are still the ones it leaves, never the wait's taken for them.
TEST_P(TerminalConDash, UnTrabajoParadoConSigstopYSeguidoEnSegundoPlanoDejaLosAjustes)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(DetenerConSigstop());
    const long long dormidas = DormidasDe(programa);
    pty.Teclear("bg\r");
    ASSERT_TRUE(pty.Esperar("$ ")) << pty.pantalla;
    // Stopped again, at its read, once it has run since the continue.
    ASSERT_NO_FATAL_FAILURE(SeDetieneOtraVez(programa, dormidas));
    pty.Teclear("fg\r");
    ASSERT_TRUE(pty.Esperar(kAviso)) << pty.pantalla;
    ASSERT_TRUE(pty.AjustesDeEspera());
    EXPECT_TRUE(pty.SigueEsperando(programa)) << pty.pantalla;
    pty.Teclear("x");
    ASSERT_TRUE(pty.Esperar("$ ")) << pty.pantalla;
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
    // With echo off at its prompt, the shell shows what it writes and not what was typed.
    esperado += std::string("[1] + Stopped (signal)           ") + trabajo + "\n$ " + GetParam().enSegundoPlano +
                trabajo + "\n$ " + trabajo + "\n" + kAviso + "\n$ ";
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
}

// Stopped by SIGSTOP under a shell that puts no settings of its own back, so that the wait's stay in
// force, and the settings changed at the shell: on 'fg' those changes are taken, and left at the end.
// What the wait itself sets cannot be told there from its own, and comes back as it was found: 'stty
// -ixon' with the wait's flow control off changes nothing.
TEST_P(TerminalConDash, LosAjustesCambiadosTrasUnSigstopSonLosQueQuedan)
{
    ASSERT_NO_FATAL_FAILURE(LlegarALaPausaDesdeLaShell());
    ASSERT_NO_FATAL_FAILURE(DetenerConSigstop());
    pty.Teclear("stty intr ^G -ixon\r");
    ASSERT_TRUE(pty.Esperar("$ ")) << pty.pantalla;
    finales.c_cc[VINTR] = '\a';
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), AjustesDeEsperaDesde(finales)));
    pty.Teclear("fg\r");
    ASSERT_TRUE(pty.Esperar(kAviso)) << pty.pantalla;
    ASSERT_TRUE(pty.AjustesDeEspera(finales));
    EXPECT_TRUE(pty.SigueEsperando(programa)) << pty.pantalla;
    pty.Teclear("x");
    ASSERT_TRUE(pty.Esperar("$ ")) << pty.pantalla;
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), finales));
    // With echo off at its prompt, the shell shows what it writes and not what was typed.
    esperado +=
        std::string("[1] + Stopped (signal)           ") + trabajo + "\n$ $ " + trabajo + "\n" + kAviso + "\n$ ";
    EXPECT_EQ(pty.pantalla, EnPantalla(esperado));
}

// A job stopped at the pause whose parent goes away is orphaned: the system continues it in the
// background, where its read can stop nothing and fails. With SIGHUP ignored (the system sends that
// too) that failed read ends the run as anywhere else. The program's parent, a shell that tells its
// status, runs under another that the test kills. The program is stopped first, in front, where it
// puts its settings back; then the shell above it, so that the shell has taken the terminal back
// before the program is continued.
TEST_P(TerminalConDash, UnTrabajoQueQuedaHuerfanoEnSegundoPlanoEsUnaLecturaFallida)
{
    pty.Teclear("DENTRO='\"$PROGRAMA\" 2>\"$SALIDA.errores\"; echo $? >\"$SALIDA.estado\"' "
                "sh -c 'trap \"\" HUP; sh -c \"$DENTRO\"; :'\r");
    pty.Teclear("Luis\rAna\rPedro\rAna\r");
    ASSERT_TRUE(pty.AjustesDeEspera(antes));
    programa = pty.PrimerPlano();
    const pid_t padre = HijoDe(programa);
    const pid_t alumnos = HijoDe(padre);
    ASSERT_TRUE(pty.EsperaEntrada(alumnos));
    ASSERT_EQ(kill(alumnos, SIGTSTP), 0);
    ASSERT_TRUE(LlegaAlEstado(alumnos, 'T'));
    ASSERT_EQ(kill(programa, SIGSTOP), 0);
    ASSERT_TRUE(pty.Esperar("$ ")) << pty.pantalla;

    ASSERT_EQ(kill(programa, SIGKILL), 0);
    EXPECT_TRUE(LlegaAlEstado(padre, 0)) << "state " << EstadoDe(alumnos);
    EXPECT_EQ(Contenido(salida + ".estado"), "1\n");
    EXPECT_EQ(Contenido(salida + ".errores"), "alumnos: no se pudo leer la entrada estandar: Input/output error\n");
    EXPECT_TRUE(MismosAjustes(pty.Ajustes(), antes));
}

// Where a job at the pause is when its terminal goes away, its window closed, and where its output goes.
enum class Parada { Ninguna, CtrlZ, SegundoPlano, Sigstop };

struct CasoColgarConShell {
    const char* descripcion;
    Parada parada;
    bool aFichero;  // the output in a file; else on the terminal
};

class TerminalConShellQueCuelga : public Terminal, public ::testing::WithParamInterface<CasoColgarConShell> {
protected:
    // The job is not the test's child; one that a failed case leaves behind must not outlive it.
    void TearDown() override
    {
        if (trabajo > 0) {
            kill(-trabajo, SIGKILL);
        }
        for (const char* fin : kDeLaSalida) {
            static_cast<void>(std::remove((salida + fin).c_str()));
        }
    }

    const std::string salida = RutaDeLaSalida();
    pid_t trabajo = -1;
};

// The system continues a stopped job whose terminal hangs up. With SIGHUP ignored, as under 'trap ""
// HUP', the pause's read then fails wherever the job is: that is a failed read like any other, never a
// key, nor a write that fails first. Run under dash, which leaves its jobs as it hangs up (bash ends
// them itself); a shell of the job's own tells its status.
TEST_P(TerminalConShellQueCuelga, UnTerminalQueCuelgaEnLaPausaEsUnaLecturaFallida)
{
    const CasoColgarConShell& caso = GetParam();
    pty.Arrancar(EnSuEntorno(Dash(), salida));
    ASSERT_TRUE(pty.Esperar("$ ")) << pty.pantalla;
    const termios antes = pty.Ajustes();
    pty.Teclear(std::string("sh -c 'trap \"\" HUP; \"$PROGRAMA\"") + (caso.aFichero ? " >\"$SALIDA\"" : "") +
                " 2>\"$SALIDA.errores\"; echo $? >\"$SALIDA.estado\"'\r");
    pty.Teclear("Luis\rAna\rPedro\rAna\r");
    ASSERT_TRUE(pty.AjustesDeEspera(antes));
    trabajo = pty.PrimerPlano();
    const pid_t alumnos = HijoDe(trabajo);
    ASSERT_TRUE(pty.EsperaEntrada(alumnos));
    if (caso.parada != Parada::Ninguna) {
        if (caso.parada == Parada::Sigstop) {
            ASSERT_EQ(kill(-trabajo, SIGSTOP), 0);
        } else {
            pty.Teclear("\x1a");
        }
        ASSERT_TRUE(LlegaAlEstado(alumnos, 'T'));
        ASSERT_TRUE(pty.Esperar("Stopped")) << pty.pantalla;
        ASSERT_TRUE(pty.Esperar("$ ")) << pty.pantalla;
    }
    if (caso.parada == Parada::SegundoPlano) {
        const long long dormidas = DormidasDe(alumnos);
        pty.Teclear("bg\r");
        ASSERT_NO_FATAL_FAILURE(SeDetieneOtraVez(alumnos, dormidas));
    }

    pty.Colgar();
    static_cast<void>(pty.Fin());
    EXPECT_TRUE(LlegaAlEstado(trabajo, 0)) << "state " << EstadoDe(alumnos);
    EXPECT_EQ(Contenido(salida + ".estado"), "1\n");
    EXPECT_EQ(Contenido(salida + ".errores"), "alumnos: no se pudo leer la entrada estandar: Input/output error\n");
    if (caso.aFichero) {
        EXPECT_EQ(Contenido(salida), Dialogo(false) + kAviso);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TerminalConShellQueCuelga,
    ::testing::Values(CasoColgarConShell{"Esperando", Parada::Ninguna, false},
                      CasoColgarConShell{"EsperandoConLaSalidaEnUnFichero", Parada::Ninguna, true},
                      CasoColgarConShell{"DetenidoConCtrlZ", Parada::CtrlZ, false},
                      CasoColgarConShell{"DetenidoConCtrlZConLaSalidaEnUnFichero", Parada::CtrlZ, true},
                      CasoColgarConShell{"SeguidoEnSegundoPlano", Parada::SegundoPlano, false},
                      CasoColgarConShell{"SeguidoEnSegundoPlanoConLaSalidaEnUnFichero", Parada::SegundoPlano, true},
                      CasoColgarConShell{"ParadoConSigstop", Parada::Sigstop, false},
                      CasoColgarConShell{"ParadoConSigstopConLaSalidaEnUnFichero", Parada::Sigstop, true}),
    NombreDelCaso<CasoColgarConShell>);

const auto kNombreDelShell = [](const ::testing::TestParamInfo<CasoShell>& parametro) {
    return std::string(parametro.param.nombre);
};
INSTANTIATE_TEST_SUITE_P(Shells, TerminalConShell,
                         ::testing::Values(Bash(), Dash(), BashConSigcontBloqueado(), BashConSigcontIgnorado()),
                         kNombreDelShell);
INSTANTIATE_TEST_SUITE_P(Shells, TerminalConDash, ::testing::Values(Dash()), kNombreDelShell);
INSTANTIATE_TEST_SUITE_P(Shells, TerminalConShellQueRestaura,
                         ::testing::Values(Bash(), BashConSigcontBloqueado(), BashConSigcontIgnorado()),
                         kNombreDelShell);

}  // namespace
