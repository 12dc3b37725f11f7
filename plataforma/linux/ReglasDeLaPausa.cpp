// The pause's rules, apart from the calls that act on them, so that each can be checked on its own.
#include "ReglasDeLaPausa.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

const auto kLineaYEco = static_cast<tcflag_t>(ICANON | ECHO);
const auto kControlDeFlujo = static_cast<tcflag_t>(IXON);

// 'ajustes' with what the wait sets as 'de' has it.
termios ConLoDeLaEspera(termios ajustes, const termios& de)
{
    // Clearing the chosen bits before copying them in lets a bit that is off in 'de' turn one off
    // here, while every other bit of 'ajustes' stays.
    ajustes.c_lflag = (ajustes.c_lflag & ~kLineaYEco) | (de.c_lflag & kLineaYEco);
    ajustes.c_iflag = (ajustes.c_iflag & ~kControlDeFlujo) | (de.c_iflag & kControlDeFlujo);
    ajustes.c_cc[VMIN] = de.c_cc[VMIN];
    ajustes.c_cc[VTIME] = de.c_cc[VTIME];
    return ajustes;
}

}  // namespace

bool EsDeTrabajo(int senal)
{
    return std::find(std::begin(kSenalesDeTrabajo), std::end(kSenalesDeTrabajo), senal) != std::end(kSenalesDeTrabajo);
}

int SenalQueActua(const std::sig_atomic_t* cuando, int cuantas)
{
    int fin = 0;
    int trabajo = 0;
    // Signal numbers start at 1, so 0 is free to mean none, both here and in the result.
    for (int senal = 1; senal < cuantas; ++senal) {
        if (cuando[senal] == 0) {
            continue;
        }
        if (!EsDeTrabajo(senal)) {
            // The numbers ascend, so keeping the first one found gives the lowest.
            fin = fin == 0 ? senal : fin;
        } else if (trabajo == 0 || cuando[senal] > cuando[trabajo]) {
            // With SIGTSTP noted at 3 and SIGCONT at 5, SIGCONT replaces it; a SIGTERM noted at 1
            // would still be returned before both.
            trabajo = senal;
        }
    }
    return fin != 0 ? fin : trabajo;
}

termios AjustesDeEspera(const termios& desde)
{
    // Zeroed, it already has the three flags off and VTIME at 0, no time limit; only VMIN needs a
    // value.
    termios deLaEspera{};
    deLaEspera.c_cc[VMIN] = 1;
    return ConLoDeLaEspera(desde, deLaEspera);
}

termios AjustesADevolver(const termios& enVigor, const termios* anteriores)
{
    return anteriores != nullptr ? ConLoDeLaEspera(enVigor, *anteriores) : enVigor;
}

bool AjustesIguales(const termios& unos, const termios& otros)
{
    // Compared by field, since a memcmp of the whole structure would also take in its padding.
    return unos.c_iflag == otros.c_iflag && unos.c_oflag == otros.c_oflag && unos.c_cflag == otros.c_cflag &&
           unos.c_lflag == otros.c_lflag && std::memcmp(unos.c_cc, otros.c_cc, sizeof unos.c_cc) == 0;
}

bool SeDevuelven(bool enPrimerPlano, const termios& enVigor, const termios& puestos)
{
    return enPrimerPlano || AjustesIguales(enVigor, puestos);
}
