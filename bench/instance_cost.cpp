// What instances of the effect cost a host that creates many and opens few
// editors: the first instance in the process, each further one (time and
// heap bytes), and the first editor surface at scale 1 (decoding the art and
// one full paint). Prints the figures; the goals live in the printout.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "editor/graphics.h"
#include "effect/zalt.h"

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace

int main() {
    constexpr int kFurther = 50;
    std::vector<std::unique_ptr<zalt::PluginBase>> effects;

    auto start = std::chrono::steady_clock::now();
    effects.push_back(zalt::CreateZaltEffect());
    const double firstMs = MillisecondsSince(start);

    const std::size_t heapBefore = HeapInUse();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFurther; ++i) effects.push_back(zalt::CreateZaltEffect());
    const double furtherMs = MillisecondsSince(start) / kFurther;
    const double furtherKb = static_cast<double>(HeapInUse() - heapBefore) / kFurther / 1024.0;

    auto* editor = dynamic_cast<zalt::Graphics*>(effects.front()->Editor());
    if (editor == nullptr) return 1;
    editor->SetScale(1.0);
    start = std::chrono::steady_clock::now();
    editor->OpenSurface();
    editor->PaintRegion(zalt::PixelRect{0, 0, editor->LayoutWidth(), editor->LayoutHeight()});
    const double openMs = MillisecondsSince(start);

    std::printf("first instance          %8.3f ms   (goal <= 5 ms)\n", firstMs);
    std::printf("each further instance   %8.3f ms   (goal <= 0.2 ms)\n", furtherMs);
    std::printf("each further instance   %8.1f kB   (goal <= 64 kB)\n", furtherKb);
    std::printf("first editor surface    %8.3f ms   (goal <= 60 ms; decode + full paint at scale 1)\n", openMs);
    return 0;
}
