#include "mirex_fuzz.h"

#include "qel/platform/mirex_standin.h"

namespace qel::mirex {

std::size_t fuzz_stream(const std::uint8_t* data, std::size_t size)
{
    StandInServer server;
    StandInOptions options;
    options.support_ip = false;
    options.security = size > 0 && (data[0] & 1) != 0;
    std::size_t pos = size > 0 ? 1 : 0;
    options.log = [](const std::string&) {};
    if (!server.start(options))
        return 0;
    std::size_t answers = 0;   // counted on the server thread, read after it stopped
    std::uint32_t link = server.connect([&answers](std::uint32_t event, const std::uint8_t*, std::size_t) {
        answers += event == 1 ? 1 : 0;
    });
    while (size - pos >= 4) {
        std::size_t len = (std::size_t(data[pos]) << 24) | (std::size_t(data[pos + 1]) << 16) |
                          (std::size_t(data[pos + 2]) << 8) | data[pos + 3];
        if (len < 8 || len > size - pos - 4)
            break;
        server.send(link, data + pos + 4, len);
        pos += 4 + len;
    }
    server.drop_connection(link);   // waits until every frame before it is served
    server.stop();
    return answers;
}

} // namespace qel::mirex
