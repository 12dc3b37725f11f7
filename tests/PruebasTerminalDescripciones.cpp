// The pause on descriptions of its terminal that others share or that cannot be opened again: another
// reader of the terminal holding its read, the caller's own description where no other can be had, and
// a pseudo-terminal's master. Whatever the description, the wait never blocks with signals held back,
// and it reads its key where the caller's reads go.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How the program is started, and so which description of the terminal the pause can have.
struct CasoOtroLector {
    const char* descripcion;
    bool otroUsuario;           // as a user who may not open the terminal by its name, root's
    bool sinTerminalDeControl;  // with the terminal not its controlling one, so that /dev/tty is none
    bool propia;                // it can open one of its own: by its name, or as its controlling terminal
};

// The program, as another user where the case says so (the test runs as root, whose terminal it is).
std::vector<std::string> Orden(const CasoOtroLector& caso)
{
    std::vector<std::string> orden;
    if (caso.otroUsuario) {
        orden = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    orden.emplace_back(ALUMNOS_PROGRAMA);
    return orden;
}

// Whether the other user may run the program where it is: a build in a folder that only its owner may
// enter (mktemp -d makes one) is out of its reach.
bool OtroUsuarioLoArranca()
{
    const pid_t prueba = fork();
    if (prueba == 0) {
        const bool puede = setgid(65534) == 0 && setuid(65534) == 0 && access(ALUMNOS_PROGRAMA, X_OK) == 0;
        _exit(puede ? 0 : 1);
    }
    int estado = -1;
    return prueba > 0 && waitpid(prueba, &estado, 0) == prueba && WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

// Gives up the controlling terminal, as a daemon does: the system hangs up on the foreground as it
// goes, which the process that gives it up ignores meanwhile.
void SinTerminalDeControl()
{
    static_cast<void>(std::signal(SIGHUP, SIG_IGN));
    static_cast<void>(ioctl(STDIN_FILENO, TIOCNOTTY));
    static_cast<void>(std::signal(SIGHUP, SIG_DFL));
}

// The processor the test may run on first, which the program and the other reader share.
int UnProcesador()
{
    cpu_set_t permitidos;
    CPU_ZERO(&permitidos);
    if (sched_getaffinity(0, sizeof permitidos, &permitidos) != 0) {
        return 0;
    }
    int cual = 0;
    while (cual < CPU_SETSIZE && CPU_ISSET(cual, &permitidos) == 0) {
        ++cual;
    }
    return cual;
}

void EnElProcesador(int cual)
{
    cpu_set_t uno;
    CPU_ZERO(&uno);
    CPU_SET(cual, &uno);
    static_cast<void>(sched_setaffinity(0, sizeof uno, &uno));
}

class TerminalConOtroLector : public Terminal, public ::testing::WithParamInterface<CasoOtroLector> {
protected:
    // A process of the test's reading the terminal through the test's own description, the one the
    // program's standard streams share, a byte at a time, each told on 'leidos'. It runs on 'procesador',
    // with the program.
    pid_t ArrancarLector(int procesador)
    {
        Bitacora::Anotar("start another reader of the terminal");
        lector = fork();
        if (lector == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            EnElProcesador(procesador);
            // A read that the pause's making the description non-blocking meets is made again.
            for (unsigned char byte = 0;;) {
                const ssize_t leido = read(pty.esclavo.Numero(), &byte, 1);
                if (leido < 0 && errno == EAGAIN) {
                    continue;
                }
                if (leido <= 0 || write(leidos.escritura.Numero(), &byte, 1) != 1) {
                    _exit(0);
                }
            }
        }
        return lector;
    }

    // While 'ultimo', the reader runs only when nothing else on its processor can, so that a key
    // wakes the program first; else as any process, so that a loaded machine does not keep it from
    // reading for long.
    void LectorUltimo(bool ultimo) const
    {
        const sched_param prioridad{};
        const int hecho = sched_setscheduler(lector, ultimo ? SCHED_IDLE : SCHED_OTHER, &prioridad);
        // Out of the idle class only root may come back, where RLIMIT_NICE allows no other: there the
        // reader stays last.
        if (ultimo || geteuid() == 0) {
            EXPECT_EQ(hecho, 0) << std::strerror(errno);
        }
    }

    // The reader ends, before the terminal is looked at once the program has ended: it holds it open.
    void PararLector()
    {
        if (lector > 0) {
            static_cast<void>(Enviar(lector, SIGKILL));
            waitpid(lector, nullptr, 0);
            lector = -1;
        }
    }

    // However the test ends, the reader ends with it.
    void TearDown() override
    {
        PararLector();
    }

    pid_t lector = -1;
    Tuberia leidos{"the other reader's pipe"};
};

// A reader that holds the terminal's read takes the key, and the pause meets its hold as it reads: a
// signal still ends the program at once, with the terminal as it was, on a description of its own or
// the caller's. The description that others share is left as it is where the pause has its own.
TEST_P(TerminalConOtroLector, ConOtroLectorUnaSenalTerminaLaPausa)
{
    const CasoOtroLector& caso = GetParam();
    if (caso.otroUsuario && geteuid() != 0) {
        GTEST_SKIP() << "only root can start the program as another user, one who may not open root's terminal";
    }
    if (caso.otroUsuario && !OtroUsuarioLoArranca()) {
        GTEST_SKIP() << "the other user may not reach " << ALUMNOS_PROGRAMA << " (a folder only its owner may enter)";
    }
    const int procesador = UnProcesador();
    pty.Arrancar(Orden(caso), [procesador, sinControl = caso.sinTerminalDeControl] {
        EnElProcesador(procesador);
        if (sinControl) {
            SinTerminalDeControl();
        }
    });
    LlegarALaPausa();
    ASSERT_HASTA(pty.ConAjustesDeEspera());
    const pid_t programa = pty.hijo;
    ASSERT_NO_FATAL_FAILURE(pty.SigueEsperando(programa));
    ASSERT_GT(ArrancarLector(procesador), 0);
    leidos.escritura.Cerrar();

    // Until the reader has each key, the pause meets its hold; the shared description is watched
    // meanwhile, at every moment between two looks. Each key is a new meeting.
    bool sinBloqueo = false;
    const auto mirarLaCompartida = [this, &sinBloqueo] {
        for (int vez = 0; vez < 1000 && !sinBloqueo; ++vez) {
            sinBloqueo = (fcntl(pty.esclavo.Numero(), F_GETFL) & O_NONBLOCK) != 0;
        }
    };
    for (const std::string tecla : {"a", "b", "c", "d", "e"}) {
        ASSERT_HASTA(pty.EsperaEntrada(lector));
        LectorUltimo(true);
        pty.Teclear(tecla);
        const bool leida = Hasta(
            [this, &tecla, &mirarLaCompartida] {
                mirarLaCompartida();
                return leidos.lectura.Muestra(tecla);
            },
            mirarLaCompartida);
        LectorUltimo(false);
        ASSERT_TRUE(leida) << Informe("the other reader to read the key");
    }
    EXPECT_TRUE(!sinBloqueo || !caso.propia) << "the description the program shares was made non-blocking";
    ASSERT_TRUE(Enviar(programa, SIGTERM));
    EXPECT_HASTA(Acabado(programa)) << Describir(programa);
    PararLector();
    ComprobarFinPorSenal(SIGTERM);
    EXPECT_EQ(pty.pantalla, EnPantalla(DialogoConEco() + kAviso));
}

INSTANTIATE_TEST_SUITE_P(Casos, TerminalConOtroLector,
                         ::testing::Values(CasoOtroLector{"DescripcionPropia", false, false, true},
                                           // refused by its name, opened as the controlling terminal
                                           CasoOtroLector{"ComoTerminalDeControl", true, false, true},
                                           // neither: the caller's
                                           CasoOtroLector{"DescripcionDelLlamador", true, true, false}),
                         NombreDelCaso<CasoOtroLector>);

// With standard input and output a pseudo-terminal's master, as a program that runs another on a
// terminal of its own may leave them, the pause reads its key there and writes its prompt there: by its
// name, a master opens a new terminal, where no key ever comes. The other end is read and typed at raw,
// so that nothing is echoed back; the test keeps the master open too, so that its last line end is not
// lost to the hang-up of the other end that closing the master makes.
TEST_F(Terminal, ConElMaestroDeUnPseudoterminalLaPausaEsperaUnaTecla)
{
    int maestro = -1;
    int esclavo = -1;
    ASSERT_EQ(openpty(&maestro, &esclavo, nullptr, nullptr, nullptr), 0);
    Descriptor delPrograma(maestro);
    Lector otroExtremo("the master's other end", esclavo);
    termios crudo{};
    ASSERT_EQ(tcgetattr(esclavo, &crudo), 0);
    cfmakeraw(&crudo);
    ASSERT_EQ(tcsetattr(esclavo, TCSANOW, &crudo), 0);
    termios delMaestro{};
    ASSERT_EQ(tcgetattr(maestro, &delMaestro), 0);
    Arrancar([maestro] {
        dup2(maestro, STDIN_FILENO);
        dup2(maestro, STDOUT_FILENO);
    });
    Bitacora::Anotar("keys at the master's other end");
    ASSERT_EQ(write(esclavo, kRespuestas, sizeof kRespuestas - 1), static_cast<ssize_t>(sizeof kRespuestas - 1));
    ASSERT_HASTA(otroExtremo.Muestra(kAviso));
    ASSERT_NO_FATAL_FAILURE(pty.SigueEsperando(pty.hijo));

    Bitacora::Anotar("a key at the master's other end");
    ASSERT_EQ(write(esclavo, "x", 1), 1);
    ASSERT_HASTA(otroExtremo.Muestra("\n"));
    ComprobarFin();
    termios despues{};
    ASSERT_EQ(tcgetattr(maestro, &despues), 0);
    EXPECT_TRUE(MismosAjustes(despues, delMaestro));
    EXPECT_EQ(otroExtremo.pantalla, Dialogo(false) + kAviso + "\n");
    EXPECT_EQ(pty.pantalla, "");
}

}  // namespace
