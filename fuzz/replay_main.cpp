/*
 * Stands in for libFuzzer's driver: main reads saved inputs whole and passes them to the linked
 * target's LLVMFuzzerTestOneInput, stopping with status 1 at the first file it cannot open.
 */
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Runs each file named on the command line through the fuzz target once.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << argv[i] << '\n';
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        // A failed check aborts inside the call, so "ok" appears only when the target returned.
        std::cout << argv[i] << ": ok\n";
    }
    return 0;
}
