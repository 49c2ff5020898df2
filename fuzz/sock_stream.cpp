// The socket stream's reads over what a peer sends: the input's first byte chooses raw or packaged
// transmission, the second the package size; the rest arrives through a connected socket pair and is
// read as a run of typed values and texts, then the transmission is finished.
#include "desktop/Qarta_sock_stream.h"

#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Whatever a socket buffer holds at once; longer inputs show nothing new.
    if (size < 2 || size > 64 * 1024)
        return 0;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    Tcp_stream peer(fds[0]);
    Tcp_stream reading(fds[1]);
    const Time_value limit{1, 0};
    peer.send_n(data + 2, size - 2, &limit);
    peer.close_writer();

    Qarta_sock_stream stream;
    stream.attach_stream(reading);
    stream.direction = Qarta_sock_stream::direction_read;
    stream.set_receive_timeout(1000);
    stream.set_send_timeout(1);
    const bool packaged = (data[0] & 1) != 0;
    try {
        if (packaged) {
            stream.transmission_type = Qarta_sock_stream::transmission_packaged;
            stream.set_package_size(1 + data[1] % 64);
            stream.reset_read_transmission();
        }
        for (int i = 0; i < 64; ++i) {
            switch (((data[0] >> 1) + i) % 8) {
            case 0: {
                bool v = false;
                stream >> v;
                break;
            }
            case 1: {
                short v = 0;
                stream >> v;
                break;
            }
            case 2: {
                long v = 0;
                stream >> v;
                break;
            }
            case 3: {
                double v = 0;
                stream >> v;
                break;
            }
            case 4: {
                vq_string v;
                stream >> v;
                break;
            }
            case 5: {
                char* v = nullptr;
                stream >> v;
                std::free(v);
                break;
            }
            case 6: {
                char bytes[16];
                stream.read(bytes, 1 + (i % 16));
                break;
            }
            default: {
                unsigned int v = 0;
                stream >> v;
                break;
            }
            }
        }
    } catch (const Qvm_os_exception&) {
    }
    try {
        stream.read_until_transmission_terminator();
    } catch (const Qvm_os_exception&) {
    }
    stream.detach_stream();
    return 0;
}
