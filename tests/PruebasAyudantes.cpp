// The terminal tests' own helpers, where a fault of theirs would harm the machine or slow every failure:
// the end of a test ends what its command started, and nothing else (a machine may have other terminals
// of the same name, in a chroot or a container with a devpts of its own, and other processes on the
// test's own terminal); a wait for what can no longer come gives up at once, and says why.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Pseudoterminal.h"
#include "Terminal.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process of the test's own, not of the command's, that holds a terminal open until the test ends it.
class Ajeno {
public:
    // Forks; the child runs 'abrir', which opens the terminal and returns 0 or the errno of what failed,
    // tells the test, then waits to be ended.
    explicit Ajeno(const std::function<int()>& abrir)
    {
        int aviso[2];
        if (pipe(aviso) != 0) {
            ADD_FAILURE() << "no pipe: " << std::strerror(errno);
            return;
        }
        pid = fork();
        if (pid == 0) {
            close(aviso[0]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int fallo = abrir();
            static_cast<void>(write(aviso[1], &fallo, sizeof fallo));
            for (;;) {
                pause();
            }
        }
        close(aviso[1]);
        if (pid < 0 || read(aviso[0], &error, sizeof error) != static_cast<ssize_t>(sizeof error)) {
            error = -1;
        }
        close(aviso[0]);
    }

    ~Ajeno()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    Ajeno(const Ajeno&) = delete;
    Ajeno& operator=(const Ajeno&) = delete;

    // Alive, not ended and not waiting to be reaped.
    bool Vivo() const
    {
        const char estado = ProcesoDe(pid).estado;
        return pid > 0 && estado != 0 && estado != 'Z';
    }

    pid_t pid = -1;
    int error = 0;  // 0 once it holds its terminal, else why it could not
};

// The terminal numbered 'numero' of a devpts of the process's own, mounted where the machine's is, so
// that its path reads as the machine's terminal of that number does.
int AbrirElMismoNombreEnOtroDevpts(int numero)
{
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("devpts", "/dev/pts", "devpts", 0, "newinstance,ptmxmode=0666") != 0) {
        return errno;
    }
    for (int i = 0; i <= numero; ++i) {
        const int maestro = open("/dev/pts/ptmx", O_RDWR | O_NOCTTY);
        if (maestro < 0 || unlockpt(maestro) != 0) {
            return errno;
        }
    }
    // Held open until the process ends.
    const int abierto = open(("/dev/pts/" + std::to_string(numero)).c_str(), O_RDWR | O_NOCTTY);
    return abierto >= 0 ? 0 : errno;
}

TEST(Ayudantes, ElFinDeUnaPruebaSoloTerminaLoQueArrancoSuOrden)
{
    Pseudoterminal pty;
    // The program, and a process it started that has left its session.
    pty.Arrancar({"sh", "-c", "setsid sleep 600 & exec \"$0\"", ALUMNOS_PROGRAMA});
    ASSERT_HASTA(pty.Muestra("Intro nombre\r\n"));
    const std::string terminal = pty.terminal;
    const int numero = std::stoi(terminal.substr(terminal.rfind('/') + 1));
    const Ajeno mismoTerminal([&terminal] {
        const int abierto = open(terminal.c_str(), O_RDWR | O_NOCTTY);
        return abierto >= 0 ? 0 : errno;
    });
    const Ajeno otroDevpts([numero] { return AbrirElMismoNombreEnOtroDevpts(numero); });
    ASSERT_EQ(mismoTerminal.error, 0) << std::strerror(mismoTerminal.error);
    const std::vector<pid_t> suyos = ProcesosDe(pty.hijo);
    ASSERT_EQ(suyos.size(), 2U) << "the program and its sleep";
    // Handles on them, by which the test itself ends them should the tear-down fail to.
    std::vector<std::unique_ptr<Descriptor>> asas(suyos.size());
    std::transform(suyos.begin(), suyos.end(), asas.begin(), [](pid_t suyo) {
        return std::make_unique<Descriptor>(static_cast<int>(syscall(SYS_pidfd_open, suyo, 0)));
    });
    const auto terminarLosSuyos = [&asas] {
        for (const auto& asa : asas) {
            syscall(SYS_pidfd_send_signal, asa->Numero(), SIGKILL, nullptr, 0);
        }
    };

    pty.Vaciar();
    EXPECT_TRUE(TodosAcabados(suyos));
    terminarLosSuyos();
    EXPECT_TRUE(mismoTerminal.Vivo()) << "a process on the test's terminal that its command did not start";
    if (otroDevpts.error != 0) {
        GTEST_SKIP() << "no devpts of this test's own to try the other terminal of the same name on: "
                     << std::strerror(otroDevpts.error);
    }
    EXPECT_TRUE(otroDevpts.Vivo()) << "a process on " << terminal << " of another devpts";
}

// A wait for text that can no longer come: its command has ended, or it and all it started wait for
// input that nobody types.
struct CasoEsperaVana {
    std::string descripcion;
    std::vector<std::string> orden;
    const char* razon;  // why the wait gives up
};

class EsperaVana : public ::testing::TestWithParam<CasoEsperaVana> {};

// It gives up well before its limit, says why, and shows the line that came against the one awaited.
TEST_P(EsperaVana, SeAbandonaEnCuantoNadaPuedeLlegarYDiceQueLlegoEnSuLugar)
{
    Pseudoterminal pty;
    pty.Arrancar(GetParam().orden);
    EXPECT_FALSE(Hasta([&pty] { return pty.Muestra("Intro nombre\r\nAdios\r\n"); }));
    EXPECT_EQ(Vigilancia::Razon(), GetParam().razon);
    const std::string informe = Informe("");
    EXPECT_TRUE(informe.find("  Intro nombre\\r\\n\n- Hola\\r\\n\n+ Adios\\r\\n\n") != std::string::npos) << informe;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, EsperaVana,
    ::testing::Values(
        CasoEsperaVana{"Acabada", {"printf", "Intro nombre\nHola\n"}, "the program had ended: exit status 0"},
        CasoEsperaVana{"EnUnaLectura",
                       {"sh", "-c", "printf 'Intro nombre\\nHola\\n' && read x"},
                       "every process started on the terminal had been waiting for input for 3 s"}),
    NombreDelCaso<CasoEsperaVana>);

// A wait for text that comes late, from a process that cannot be still meanwhile: it runs, or sleeps
// in a wait with a time limit, or sleeps in a read of the terminal that the terminal's own timer ends. The wait does
// not give up on any of them.
struct CasoEsperaTardia {
    std::string descripcion;
    std::string guion;   // for bash, after the first prompt
    std::string teclas;  // typed once the prompt is shown
};

class EsperaTardia : public ::testing::TestWithParam<CasoEsperaTardia> {};

TEST_P(EsperaTardia, NoSeAbandonaMientrasAlgoPuedeLlegar)
{
    Pseudoterminal pty;
    pty.Arrancar({"bash", "--norc", "-c", "printf 'Intro nombre\\n'; " + GetParam().guion + "; echo Adios"});
    ASSERT_HASTA(pty.Muestra("Intro nombre\r\n"));
    if (!GetParam().teclas.empty()) {
        pty.Teclear(GetParam().teclas);
    }
    EXPECT_TRUE(Hasta([&pty] { return pty.Muestra("Adios\r\n"); })) << Informe("");
    EXPECT_EQ(Vigilancia::Razon(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Casos, EsperaTardia,
    ::testing::Values(CasoEsperaTardia{"Corriendo", "fin=$((SECONDS + 5)); while ((SECONDS < fin)); do :; done", ""},
                      CasoEsperaTardia{"EnUnaEsperaConLimite", "read -t 5 x", ""},
                      // a read of 5 bytes that the terminal ends 4 s after the first
                      CasoEsperaTardia{"EnUnaLecturaConVtime",
                                       "stty -icanon min 5 time 40; dd bs=5 count=1 2>/dev/null", "x"}),
    NombreDelCaso<CasoEsperaTardia>);

}  // namespace
