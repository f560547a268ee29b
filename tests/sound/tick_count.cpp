// Counts the ticks in a recording: raw signed 16-bit little-endian mono samples at a given rate.
// A tick is a burst of sound after at least a quarter of a second of quiet; a burst already
// under way when the recording begins (the end of a tick, or what the sink played just before)
// is not counted.
//   tick_count FILE RATE   prints: ticks=N seconds=S gap=MS at=MS,MS,...
// where gap is the longest time without a tick: between two ticks, or from the last to the end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tick_count FILE RATE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tick_count: cannot read %s\n", argv[1]);
        return 2;
    }
    const long rate = std::strtol(argv[2], nullptr, 10);
    if (rate < 1000) {
        std::fprintf(stderr, "tick_count: bad rate %s\n", argv[2]);
        return 2;
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t count = bytes.size() / 2;
    // The tick peaks at about 60% of full scale; a tick with its start cut off stays far below
    // this, and the silence of a null sink is exact zeros.
    const int threshold = 8000;
    const std::size_t quiet = std::size_t(rate) / 4;
    std::vector<std::size_t> onsets;
    const std::size_t start = std::size_t(rate) / 10;
    std::size_t lastLoud = 0;
    bool heard = false;
    for (std::size_t i = 0; i < count; ++i) {
        const auto sample = std::int16_t(std::uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        if (sample > threshold || sample < -threshold) {
            if ((!heard || i - lastLoud > quiet) && i >= start)
                onsets.push_back(i);
            heard = true;
            lastLoud = i;
        }
    }
    std::string at;
    std::size_t gap = 0;
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        if (!at.empty())
            at += ',';
        at += std::to_string(onsets[i] * 1000 / std::size_t(rate));
        const std::size_t next = i + 1 < onsets.size() ? onsets[i + 1] : count;
        if (next - onsets[i] > gap)
            gap = next - onsets[i];
    }
    std::printf("ticks=%zu seconds=%.1f gap=%zu at=%s\n", onsets.size(), double(count) / double(rate),
        gap * 1000 / std::size_t(rate), at.c_str());
    return 0;
}
