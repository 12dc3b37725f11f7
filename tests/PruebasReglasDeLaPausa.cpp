// The rules the pause on Linux decides by, with no terminal: which signal it acts on when several came,
// and which settings it sets and puts back.
#include <csignal>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ReglasDeLaPausa.h"

#include <termios.h>

namespace {

// Signals noted, each with when it came, and the one to act on.
struct CasoSenales {
    const char* descripcion;
    std::vector<std::pair<int, int>> llegadas;  // a signal and its count of arrival
    int actua;
};

// A failed case names its description, not its bytes.
void PrintTo(const CasoSenales& caso, std::ostream* salida)
{
    *salida << caso.descripcion;
}

class SenalQueActuaCuandoVarias : public ::testing::TestWithParam<CasoSenales> {};

TEST_P(SenalQueActuaCuandoVarias, UnaDeFinAntesQueLasDeTrabajoYDeEstasLaUltima)
{
    const CasoSenales& caso = GetParam();
    SCOPED_TRACE(caso.descripcion);
    std::vector<std::sig_atomic_t> cuando(NSIG, 0);
    for (const auto& [senal, vez] : caso.llegadas) {
        cuando[senal] = vez;
    }
    EXPECT_EQ(SenalQueActua(cuando.data(), NSIG), caso.actua);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SenalQueActuaCuandoVarias,
    ::testing::Values(CasoSenales{"ninguna", {}, 0}, CasoSenales{"una de fin", {{SIGTERM, 1}}, SIGTERM},
                      CasoSenales{"una parada", {{SIGTTIN, 1}}, SIGTTIN},
                      // a shell's kill of a stopped job
                      CasoSenales{"fin y luego continuar", {{SIGTERM, 1}, {SIGCONT, 2}}, SIGTERM},
                      CasoSenales{"continuar y luego fin", {{SIGCONT, 1}, {SIGTERM, 2}}, SIGTERM},
                      CasoSenales{"parada y luego fin", {{SIGTSTP, 1}, {SIGINT, 2}}, SIGINT},
                      CasoSenales{"dos de fin, la menor despues", {{SIGTERM, 1}, {SIGINT, 2}}, SIGINT},
                      CasoSenales{"dos de fin, la menor antes", {{SIGHUP, 1}, {SIGTERM, 2}}, SIGHUP},
                      CasoSenales{"de tiempo real y otra menor", {{SIGRTMIN + 2, 1}, {SIGUSR1, 2}}, SIGUSR1},
                      CasoSenales{"parada y luego continuar", {{SIGTSTP, 1}, {SIGCONT, 2}}, SIGCONT},
                      CasoSenales{"continuar y luego parada", {{SIGCONT, 1}, {SIGTTOU, 2}}, SIGTTOU},
                      CasoSenales{"tres de trabajo", {{SIGTTIN, 3}, {SIGCONT, 2}, {SIGTSTP, 1}}, SIGTTIN}));

// A terminal's ordinary settings, as a shell leaves them.
termios Ordinarios() noexcept
{
    termios ajustes{};
    ajustes.c_iflag = ICRNL | IXON | IUTF8;
    ajustes.c_oflag = OPOST | ONLCR;
    ajustes.c_cflag = CS8 | CREAD;
    ajustes.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
    ajustes.c_cc[VINTR] = 3;
    ajustes.c_cc[VSUSP] = 26;
    ajustes.c_cc[VMIN] = 1;
    return ajustes;
}

termios Con(termios ajustes, tcflag_t termios::*campo, tcflag_t quitar, tcflag_t poner) noexcept
{
    ajustes.*campo = (ajustes.*campo & ~quitar) | poner;
    return ajustes;
}

termios ConCaracter(termios ajustes, int cual, cc_t valor) noexcept
{
    ajustes.c_cc[cual] = valor;
    return ajustes;
}

const termios kOrdinarios = Ordinarios();
// Ordinary but for what a person set at the shell before the program started.
const termios kSinControlDeFlujo = Con(kOrdinarios, &termios::c_iflag, IXON, 0);
const termios kConVminYVtime = ConCaracter(ConCaracter(kOrdinarios, VMIN, 4), VTIME, 2);
// The wait's settings, as the wait sets them from the ordinary ones.
const termios kDeEspera =
    ConCaracter(Con(Con(kOrdinarios, &termios::c_lflag, ICANON | ECHO, 0), &termios::c_iflag, IXON, 0), VTIME, 0);

// The settings in force as a wait begins, those taken before where there are some, and the settings
// the wait then sets and those it is to put back.
struct CasoAjustes {
    const char* descripcion;
    termios enVigor;
    const termios* anteriores;
    termios deEspera;
    termios aDevolver;
};

void PrintTo(const CasoAjustes& caso, std::ostream* salida)
{
    *salida << caso.descripcion;
}

class AjustesAlEmpezarLaEspera : public ::testing::TestWithParam<CasoAjustes> {};

TEST_P(AjustesAlEmpezarLaEspera, LoDeLaEsperaComoSeEncontroYElRestoComoEsta)
{
    const CasoAjustes& caso = GetParam();
    SCOPED_TRACE(caso.descripcion);
    EXPECT_TRUE(AjustesIguales(AjustesDeEspera(caso.enVigor), caso.deEspera));
    EXPECT_TRUE(AjustesIguales(AjustesADevolver(caso.enVigor, caso.anteriores), caso.aDevolver));
}

const termios kIntrG = ConCaracter(kOrdinarios, VINTR, '\a');
const termios kEsperaConIntrG = ConCaracter(kDeEspera, VINTR, '\a');
const termios kEsperaConEco = Con(kDeEspera, &termios::c_lflag, 0, ECHO);

INSTANTIATE_TEST_SUITE_P(
    Casos, AjustesAlEmpezarLaEspera,
    ::testing::Values(
        CasoAjustes{"la primera vez", kOrdinarios, nullptr, kDeEspera, kOrdinarios},
        CasoAjustes{"la primera vez, con VMIN y VTIME propios", kConVminYVtime, nullptr, kDeEspera, kConVminYVtime},
        // continued after a stop that a shell with its own settings put back, 'stty intr ^G' typed there
        CasoAjustes{"tras una parada, lo de la shell", kIntrG, &kOrdinarios, kEsperaConIntrG, kIntrG},
        // after SIGSTOP under a shell that puts nothing back: the wait's are still in force
        CasoAjustes{"tras un SIGSTOP, nada cambiado", kDeEspera, &kOrdinarios, kDeEspera, kOrdinarios},
        CasoAjustes{"tras un SIGSTOP, intr cambiado", kEsperaConIntrG, &kOrdinarios, kEsperaConIntrG, kIntrG},
        CasoAjustes{"tras un SIGSTOP, el eco devuelto", kEsperaConEco, &kOrdinarios, kDeEspera, kOrdinarios},
        CasoAjustes{"tras un SIGSTOP, sin control de flujo al empezar", kDeEspera, &kSinControlDeFlujo, kDeEspera,
                    kSinControlDeFlujo},
        CasoAjustes{"tras un SIGSTOP, con VMIN y VTIME propios al empezar", kDeEspera, &kConVminYVtime, kDeEspera,
                    kConVminYVtime}));

// Where the wait ends, the settings in force then, and whether those found are put back.
struct CasoDevolver {
    const char* descripcion;
    bool enPrimerPlano;
    termios enVigor;
    bool seDevuelven;
};

void PrintTo(const CasoDevolver& caso, std::ostream* salida)
{
    *salida << caso.descripcion;
}

class AjustesAlAcabarLaEspera : public ::testing::TestWithParam<CasoDevolver> {};

TEST_P(AjustesAlAcabarLaEspera, SeDevuelvenSiSonLosDeLaEsperaONuestros)
{
    const CasoDevolver& caso = GetParam();
    SCOPED_TRACE(caso.descripcion);
    EXPECT_EQ(SeDevuelven(caso.enPrimerPlano, caso.enVigor, kDeEspera), caso.seDevuelven);
}

INSTANTIATE_TEST_SUITE_P(Casos, AjustesAlAcabarLaEspera,
                         ::testing::Values(CasoDevolver{"en primer plano", true, kDeEspera, true},
                                           CasoDevolver{"en primer plano, otros puestos", true, kIntrG, true},
                                           // a parent that ended, or took the terminal back without a stop
                                           CasoDevolver{"en segundo plano, los de la espera", false, kDeEspera, true},
                                           // a shell that put its own back as the job stopped
                                           CasoDevolver{"en segundo plano, los de la shell", false, kOrdinarios, false},
                                           CasoDevolver{"en segundo plano, cambiados despues", false, kEsperaConIntrG,
                                                        false}));

}  // namespace
