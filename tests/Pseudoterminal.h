// Test helper: a command on a fresh pseudo-terminal, driven and watched as a person at it would, and
// the terminal settings it is checked against.
#ifndef ALUMNOS_PRUEBAS_PSEUDOTERMINAL_H
#define ALUMNOS_PRUEBAS_PSEUDOTERMINAL_H

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Espera.h"
#include "Lector.h"
#include "Pantalla.h"
#include "Proceso.h"
#include "Recursos.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// The fields of the settings 'hay' that differ from those of 'debe', by their bits.
inline std::string DiferenciasEnBits(const termios& hay, const termios& debe)
{
    const std::pair<const char*, tcflag_t termios::*> campos[] = {{"c_iflag", &termios::c_iflag},
                                                                  {"c_oflag", &termios::c_oflag},
                                                                  {"c_cflag", &termios::c_cflag},
                                                                  {"c_lflag", &termios::c_lflag}};
    std::string texto;
    for (const auto& [nombre, campo] : campos) {
        if (hay.*campo != debe.*campo) {
            texto += std::string(texto.empty() ? "" : ", ") + nombre + " " + std::to_string(hay.*campo) + " (" +
                     std::to_string(debe.*campo) + " expected)";
        }
    }
    return texto;
}

// The flags of the local, input and output modes that a report names, and the control characters.
struct Bandera {
    const char* nombre;
    tcflag_t termios::*campo;
    tcflag_t bit;
};
inline constexpr Bandera kBanderas[] = {
    {"ECHO", &termios::c_lflag, ECHO},     {"ICANON", &termios::c_lflag, ICANON},
    {"ISIG", &termios::c_lflag, ISIG},     {"IEXTEN", &termios::c_lflag, IEXTEN},
    {"ECHOE", &termios::c_lflag, ECHOE},   {"ECHOK", &termios::c_lflag, ECHOK},
    {"ECHONL", &termios::c_lflag, ECHONL}, {"ECHOCTL", &termios::c_lflag, ECHOCTL},
    {"TOSTOP", &termios::c_lflag, TOSTOP}, {"NOFLSH", &termios::c_lflag, NOFLSH},
    {"IXON", &termios::c_iflag, IXON},     {"IXOFF", &termios::c_iflag, IXOFF},
    {"IXANY", &termios::c_iflag, IXANY},   {"ICRNL", &termios::c_iflag, ICRNL},
    {"INLCR", &termios::c_iflag, INLCR},   {"IGNCR", &termios::c_iflag, IGNCR},
    {"ISTRIP", &termios::c_iflag, ISTRIP}, {"BRKINT", &termios::c_iflag, BRKINT},
    {"IUTF8", &termios::c_iflag, IUTF8},   {"OPOST", &termios::c_oflag, OPOST},
    {"ONLCR", &termios::c_oflag, ONLCR},
};
struct Caracter {
    const char* nombre;
    int indice;
};
inline constexpr Caracter kCaracteres[] = {
    {"VINTR", VINTR},       {"VQUIT", VQUIT},     {"VERASE", VERASE}, {"VKILL", VKILL},
    {"VEOF", VEOF},         {"VTIME", VTIME},     {"VMIN", VMIN},     {"VSTART", VSTART},
    {"VSTOP", VSTOP},       {"VSUSP", VSUSP},     {"VEOL", VEOL},     {"VREPRINT", VREPRINT},
    {"VDISCARD", VDISCARD}, {"VWERASE", VWERASE}, {"VLNEXT", VLNEXT}, {"VEOL2", VEOL2},
};

// What differs between the settings 'hay' and those expected, 'debe': each flag of the local and input
// modes and each control character by its name, any other field by its bits; empty if nothing does.
inline std::string DiferenciasDeAjustes(const termios& hay, const termios& debe)
{
    std::string texto;
    for (const Bandera& bandera : kBanderas) {
        const bool en = (hay.*bandera.campo & bandera.bit) != 0;
        if (en != ((debe.*bandera.campo & bandera.bit) != 0)) {
            texto += std::string(texto.empty() ? "" : ", ") + bandera.nombre + (en ? " on" : " off");
        }
    }
    for (const Caracter& caracter : kCaracteres) {
        if (hay.c_cc[caracter.indice] != debe.c_cc[caracter.indice]) {
            texto += std::string(texto.empty() ? "" : ", ") + caracter.nombre + " " +
                     std::to_string(hay.c_cc[caracter.indice]) + " (" + std::to_string(debe.c_cc[caracter.indice]) +
                     " expected)";
        }
    }
    // Only where no flag by name tells what differs.
    if (texto.empty()) {
        texto = DiferenciasEnBits(hay, debe);
    }
    return texto;
}

// Whether two settings of a terminal are the same in all that a terminal uses; if not, what differs.
inline ::testing::AssertionResult MismosAjustes(const termios& hay, const termios& debe)
{
    const std::string diferencias = DiferenciasDeAjustes(hay, debe);
    if (diferencias.empty() && hay.c_cflag == debe.c_cflag) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the terminal's settings are not those expected: " << diferencias;
}

// The settings of a wait for one key taken from 'desde': no echo, no line editing, no flow control (so
// that Ctrl+S is a key), and each read returning as soon as one byte is there.
inline termios AjustesDeEsperaDesde(const termios& desde)
{
    termios espera = desde;
    espera.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    espera.c_iflag &= ~static_cast<tcflag_t>(IXON);
    espera.c_cc[VMIN] = 1;
    espera.c_cc[VTIME] = 0;
    return espera;
}

// The terminal's end that a terminal emulator holds, as a reader of what it shows.
class Pseudoterminal : public Lector {
public:
    // The terminal, with its ordinary settings (echo, line editing, signals from the keyboard).
    explicit Pseudoterminal(const char* cual = "the terminal") : Lector(cual)
    {
        int maestro = -1;
        int abierto = -1;
        if (openpty(&maestro, &abierto, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
            return;
        }
        Tomar(maestro);
        esclavo.Tomar(abierto);
        EXPECT_EQ(tcgetattr(abierto, &iniciales), 0);
        char ruta[256] = "";
        EXPECT_EQ(ttyname_r(abierto, ruta, sizeof ruta), 0);
        terminal = ruta;
        struct stat datos {};
        EXPECT_EQ(fstat(abierto, &datos), 0);
        dispositivo = DispositivoDe(datos);
    }

    // Whatever the test, the processes the command started end with it, and no other.
    ~Pseudoterminal()
    {
        Vigilancia::Baja(this);
        if (hijo > 0) {
            static_cast<void>(Terminar());
            waitpid(hijo, nullptr, 0);
        }
    }

    Pseudoterminal(const Pseudoterminal&) = delete;
    Pseudoterminal& operator=(const Pseudoterminal&) = delete;

    // Starts 'orden' (searched in PATH) as the session leader on the terminal, its standard streams
    // on it; 'preparar' runs in the child just before, to set up what the command inherits.
    void Arrancar(
        const std::vector<std::string>& orden, const std::function<void()>& preparar = [] {})
    {
        std::vector<char*> argumentos;
        argumentos.reserve(orden.size() + 1);
        std::transform(orden.begin(), orden.end(), std::back_inserter(argumentos),
                       [](const std::string& palabra) { return const_cast<char*>(palabra.c_str()); });
        argumentos.push_back(nullptr);
        // Noted by its words, each program by its name alone and the environment left out.
        std::string nota = "start";
        for (const std::string& palabra : orden) {
            if (palabra.find('=') == std::string::npos) {
                nota += " " + Escapado(palabra.substr(palabra.rfind('/') + 1));
            }
        }
        Bitacora::Anotar(nota);
        hijo = fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            close(Numero());
            setsid();
            ioctl(esclavo.Numero(), TIOCSCTTY, 0);
            dup2(esclavo.Numero(), STDIN_FILENO);
            dup2(esclavo.Numero(), STDOUT_FILENO);
            dup2(esclavo.Numero(), STDERR_FILENO);
            // Ended with the test, however the test ends (a timeout's kill included).
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // A signal that dumps core still ends the process by it, with no file left behind.
            const rlimit sinVolcado{0, 0};
            setrlimit(RLIMIT_CORE, &sinVolcado);
            preparar();
            execvp(argumentos[0], argumentos.data());
            _exit(127);
        }
        // Until it is known to have ended, a wait gives up once it and all it started stand still.
        Vigilancia::Alta(this, [this] { return Quietud(); });
    }

    // Types 'teclas' at once, as one write, noted for the report.
    void Teclear(const std::string& teclas)
    {
        Bitacora::Anotar("keys \"" + Escapado(teclas) + "\"");
        ASSERT_EQ(write(Numero(), teclas.data(), teclas.size()), static_cast<ssize_t>(teclas.size()));
    }

    // Bytes typed and not yet read by whoever reads the terminal.
    int Pendientes() const
    {
        int pendientes = -1;
        EXPECT_EQ(ioctl(esclavo.Numero(), FIONREAD, &pendientes), 0);
        return pendientes;
    }

    // Takes what was typed and not read by whoever reads the terminal. It is read without line editing:
    // with it, bytes that no line end has ended yet are not there to read or count.
    std::string Sobrantes()
    {
        const termios ahora = Ajustes();
        termios sinEdicion = ahora;
        sinEdicion.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        sinEdicion.c_cc[VMIN] = 0;
        sinEdicion.c_cc[VTIME] = 0;
        EXPECT_EQ(tcsetattr(esclavo.Numero(), TCSANOW, &sinEdicion), 0);
        std::string sobrantes;
        char bytes[256];
        pollfd pf{esclavo.Numero(), POLLIN, 0};
        for (ssize_t n = 0; poll(&pf, 1, 0) > 0 && (n = read(esclavo.Numero(), bytes, sizeof bytes)) > 0;) {
            sobrantes.append(bytes, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(tcsetattr(esclavo.Numero(), TCSANOW, &ahora), 0);
        return sobrantes;
    }

    // The terminal hangs up, as when its window is closed: the command's reads of it fail.
    void Colgar()
    {
        Bitacora::Anotar(std::string("hang-up of ") + nombre);
        Cerrar();
    }

    // The terminal's settings in force.
    termios Ajustes() const
    {
        termios ahora{};
        EXPECT_EQ(tcgetattr(esclavo.Numero(), &ahora), 0);
        return ahora;
    }

    // Whether the settings of a wait for one key are in force, taken from 'desde' (by default those
    // before the command started), as they are soon after the prompt.
    bool ConAjustesDeEspera(const termios& desde) const
    {
        const termios ahora = Ajustes();
        const termios espera = AjustesDeEsperaDesde(desde);
        Aguardado::Anotar("the settings of a wait for one key; of those, the terminal has " +
                          DiferenciasDeAjustes(ahora, espera));
        return static_cast<bool>(MismosAjustes(ahora, espera));
    }

    bool ConAjustesDeEspera() const
    {
        return ConAjustesDeEspera(iniciales);
    }

    // Whether echo and line editing are off, whatever else a console of its own (Wine's) sets.
    bool SinEcoNiEdicion() const
    {
        return (Ajustes().c_lflag & static_cast<tcflag_t>(ICANON | ECHO)) == 0;
    }

    // The process group that the terminal now serves, the one a shell has put in front.
    pid_t PrimerPlano() const
    {
        return tcgetpgrp(Numero());
    }

    // Waits for the command's end and returns its wait status, -1 if it does not end. Then reads all
    // it wrote: until no process has the terminal open any more, which this one then opens again.
    int Fin(Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        int estado = 0;
        // Read as it goes, so that a terminal full of output never holds it. Its status is taken, not
        // the process: until the test ends, its number is not given to another, and its session's
        // number, which names the processes it started, to no other session.
        if (!Hasta([&] { return EstadoDeSalida(estado); }, [this] { Leer(10); })) {
            ADD_FAILURE() << Informe("the program's end") << Describir(hijo);
            return -1;
        }
        terminado = true;
        Vigilancia::Baja(this);
        if (Numero() < 0) {
            return estado;
        }
        esclavo.Cerrar();
        EXPECT_HASTA(LeerUnaVez(100) < 0) << "the terminal is still open after the program ended";
        // Its settings and what was typed and not read stay with the terminal while this end is open.
        esclavo.Tomar(open(terminal.c_str(), O_RDWR | O_NOCTTY));
        EXPECT_GE(esclavo.Numero(), 0) << std::strerror(errno);
        return estado;
    }

    // Whether 'lector' sleeps waiting for input, with no signal pending that it takes and nothing typed
    // left unread, having gone to sleep again since it had slept 'dormidas' times (if not -1); with
    // 'lector' 0, whether every process on the terminal sleeps so and one of them waits for input.
    bool EsperaEntrada(pid_t lector = 0, long long dormidas = -1) const
    {
        if ((dormidas >= 0 && ProcesoDe(lector).dormidas <= dormidas) || Pendientes() != 0) {
            return false;
        }
        bool quietos = true;
        bool leyendo = false;
        // Looking at one process is quick, which a piece of a key sent next needs.
        for (const pid_t proceso : lector > 0 ? std::vector<pid_t>{lector} : ProcesosDe(hijo)) {
            const Proceso como = ProcesoDe(proceso);
            if (lector == 0 && (como.estado == 0 || como.estado == 'Z')) {
                continue;
            }
            const Reposo reposo = ReposoDe("/proc/" + std::to_string(proceso), dispositivo);
            quietos = quietos && reposo.dormido;
            leyendo = leyendo || reposo.leyendo;
        }
        return quietos && leyendo;
    }

    // Ends every process the command started (see ProcesosDe), and waits until each has ended. Any other
    // process, on this terminal or on another of the same name, is left alone.
    void Vaciar() const
    {
        EXPECT_TRUE(Terminar()) << "the processes the command started are still there after "
                                << std::chrono::duration_cast<std::chrono::seconds>(kLimite).count() << " s";
    }

    // Waits until the command surely waits for input (see EsperaEntrada), and checks that it has not
    // ended and nothing more is shown.
    void SigueEsperando(pid_t lector = 0, long long dormidas = -1, Lugar desde = Lugar())
    {
        const Llamada llamada(desde);
        const pid_t vigilado = lector > 0 ? lector : hijo;
        ASSERT_HASTA(EsperaEntrada(lector, dormidas) || Acabado(vigilado)) << Describir(vigilado);
        const std::size_t visto = pantalla.size();
        LeerLoQueHay();
        int estado = 0;
        EXPECT_FALSE(Acabado(vigilado) || Acabado(hijo))
            << "the program ended before it waited for input"
            << (EstadoDeSalida(estado) ? ": " + ComoAcabo(estado) : std::string()) << "\n"
            << Pantallas::Mostradas() << "last steps sent:\n"
            << Bitacora::Pasos();
        EXPECT_EQ(Escapado(pantalla.substr(visto)), "") << "shown after the wait began";
    }

    termios iniciales{};      // the settings before the command started
    Dispositivo dispositivo;  // the terminal, as the device its processes' descriptors lead to
    pid_t hijo = -1;
    bool terminado = false;
    std::string terminal;  // the terminal's name, as its processes' descriptors show it
    Descriptor esclavo;    // the command's end, kept open so that its settings stay

private:
    // Whether the command has ended, its wait status then in 'estado'; it is left to be reaped.
    bool EstadoDeSalida(int& estado) const
    {
        siginfo_t fin{};
        if (waitid(P_PID, static_cast<id_t>(hijo), &fin, WEXITED | WNOHANG | WNOWAIT) != 0 || fin.si_pid != hijo) {
            return false;
        }
        estado = fin.si_code == CLD_EXITED ? (fin.si_status & 0xff) << 8
                                           : fin.si_status | (fin.si_code == CLD_DUMPED ? 0x80 : 0);
        return true;
    }

    // A handle on a process, by which it is signalled and seen to end, whatever number it had.
    struct Asa {
        Asa(pid_t deQuien, int abierto) : pid(deQuien), descriptor(abierto)
        {
        }

        bool Acabado() const
        {
            pollfd fin{descriptor.Numero(), POLLIN, 0};
            return descriptor.Numero() < 0 || poll(&fin, 1, 0) > 0;
        }

        const pid_t pid;
        const Descriptor descriptor;
    };

    // Sends SIGKILL to each process the command started, as it finds them, and waits until each has
    // ended; false if one has not within the limit. Each is signalled and watched through a handle on it
    // taken while it is known to be one of them: a number the system has meanwhile given to another
    // process is never signalled, and one that its parent's end has taken out of the command's family
    // is still waited for.
    bool Terminar() const
    {
        std::list<Asa> asas;
        const auto hasta = std::chrono::steady_clock::now() + kLimite;
        for (;;) {
            // All are taken before any is signalled: a parent's end would take its children out of the
            // family by which they are known.
            const std::vector<pid_t> procesos = ProcesosDe(hijo);
            std::vector<const Asa*> nuevas;
            for (const pid_t proceso : procesos) {
                if (std::any_of(asas.begin(), asas.end(),
                                [proceso](const Asa& asa) { return asa.pid == proceso && !asa.Acabado(); })) {
                    continue;
                }
                const Asa& asa = asas.emplace_back(proceso, static_cast<int>(syscall(SYS_pidfd_open, proceso, 0)));
                const Proceso como = ProcesoDe(proceso);
                if (como.sesion == hijo || std::find(procesos.begin(), procesos.end(), como.padre) != procesos.end()) {
                    nuevas.push_back(&asa);
                }
            }
            for (const Asa* asa : nuevas) {
                syscall(SYS_pidfd_send_signal, asa->descriptor.Numero(), SIGKILL, nullptr, 0);
            }
            if (TodosAcabados(procesos) &&
                std::all_of(asas.begin(), asas.end(), [](const Asa& asa) { return asa.Acabado(); })) {
                return true;
            }
            if (std::chrono::steady_clock::now() > hasta) {
                return false;
            }
            UnMomento();
        }
    }

    // How the processes the command started stand, for a wait (see Vigilancia): still when each is.
    ::Quietud Quietud() const
    {
        ::Quietud quietud;
        const std::vector<pid_t> procesos = ProcesosDe(hijo);
        quietud.quietos = true;
        // Without line editing, a read with VTIME set ends by the terminal's own timer.
        termios ahora{};
        const bool sinLimite = tcgetattr(esclavo.Numero(), &ahora) == 0 &&
                               ((ahora.c_lflag & static_cast<tcflag_t>(ICANON)) != 0 || ahora.c_cc[VTIME] == 0);
        for (const pid_t proceso : procesos) {
            quietud.quietos = Quieto(proceso, dispositivo, sinLimite, quietud.marca) && quietud.quietos;
        }
        quietud.acabados = TodosAcabados(procesos);
        int estado = 0;
        if (quietud.acabados && EstadoDeSalida(estado)) {
            quietud.fin = ComoAcabo(estado);
        }
        quietud.marca += std::to_string(pantalla.size());
        return quietud;
    }
};

#endif
