// A test program whose one test passes and which then crashes on its way out, after main has returned.
#include <gtest/gtest.h>

namespace {

// Read at the crash, so that no compiler can see that it is null.
int* volatile destino = nullptr;

struct CaidaAlDestruir {
    CaidaAlDestruir() = default;
    CaidaAlDestruir(const CaidaAlDestruir&) = delete;
    CaidaAlDestruir& operator=(const CaidaAlDestruir&) = delete;
    ~CaidaAlDestruir()
    {
        *destino = 1;
    }
};

const CaidaAlDestruir caida;

// It uses a per-thread value, as the unit tests do, so that the main has a thread to wait for first.
TEST(CaidaAlSalir, PasaYElProgramaCaeAlSalir)
{
    SCOPED_TRACE("antes de la salida");
    SUCCEED();
}

}  // namespace
