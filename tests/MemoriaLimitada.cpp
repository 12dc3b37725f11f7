// The global operator new of an exhausted heap, for a test copy of the program: the allocations
// past the first ALUMNOS_ASIGNACIONES (an environment variable; all of them when it is unset) fail.
#include <cstdlib>
#include <new>

namespace {

// Allocations still to succeed, read once, at the first one; -1 for no limit.
long Restantes()
{
    const char* const valor = std::getenv("ALUMNOS_ASIGNACIONES");
    return valor == nullptr ? -1 : std::strtol(valor, nullptr, 10);
}

}  // namespace

// As the standard one does when malloc fails: the new handler, else std::bad_alloc.
void* operator new(std::size_t tam)
{
    static long restantes = Restantes();
    for (;;) {
        if (restantes != 0) {
            void* const bloque = std::malloc(tam == 0 ? 1 : tam);
            if (bloque != nullptr) {
                if (restantes > 0) {
                    --restantes;
                }
                return bloque;
            }
        }
        const std::new_handler manejador = std::get_new_handler();
        if (manejador == nullptr) {
            throw std::bad_alloc();
        }
        manejador();
    }
}

void operator delete(void* bloque) noexcept
{
    std::free(bloque);
}

void operator delete(void* bloque, std::size_t) noexcept
{
    std::free(bloque);
}
