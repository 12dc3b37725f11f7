// The check that the Windows test programs' main waits on before it returns: a thread that has not
// begun, as one still inside its start-up when the process exits, holds it back.
// Without the RPC headers, whose 'byte' the tests' helpers would shadow.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include "Espera.h"
#include "HilosWindows.h"

namespace {

DWORD WINAPI Esperar(LPVOID evento)
{
    return WaitForSingleObject(static_cast<HANDLE>(evento), INFINITE);
}

// A thread created suspended, so that it has not begun; let go and joined however the test ends.
class HiloSuspendido {
public:
    HiloSuspendido()
        : fin_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          hilo_(CreateThread(nullptr, 0, Esperar, fin_, CREATE_SUSPENDED, nullptr))
    {
    }
    HiloSuspendido(const HiloSuspendido&) = delete;
    HiloSuspendido& operator=(const HiloSuspendido&) = delete;
    ~HiloSuspendido()
    {
        if (hilo_ != nullptr) {
            SetEvent(fin_);
            Reanudar();
            WaitForSingleObject(hilo_, INFINITE);
            CloseHandle(hilo_);
        }
        CloseHandle(fin_);
    }
    bool Creado() const
    {
        return fin_ != nullptr && hilo_ != nullptr;
    }
    void Reanudar()
    {
        if (!reanudado_) {
            reanudado_ = ResumeThread(hilo_) != static_cast<DWORD>(-1);
        }
    }

private:
    HANDLE fin_;
    HANDLE hilo_;
    bool reanudado_ = false;
};

TEST(HilosWindows, UnHiloQueNoHaArrancadoRetieneLaSalidaHastaQueArranca)
{
    HiloSuspendido hilo;
    ASSERT_TRUE(hilo.Creado());

    EXPECT_FALSE(HilosArrancados());
    hilo.Reanudar();
    EXPECT_TRUE(Hasta(HilosArrancados));
}

}  // namespace
