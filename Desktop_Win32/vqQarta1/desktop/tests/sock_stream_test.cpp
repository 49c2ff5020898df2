#include "desktop/Qarta_sock_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
const Time_value two_seconds{2, 0};

// A client stream connected to a serving stream on the loopback.
struct Sock_pair : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(listener.open(0));
        client.create_stream(Qarta_uri("127.0.0.1", listener.port()));
        client.set_receive_timeout(2000);
        client.set_send_timeout(2);
        std::thread accepting([this] { accepted = listener.accept(server, &two_seconds); });
        ASSERT_TRUE(client.open());
        accepting.join();
        ASSERT_TRUE(accepted);
        client.direction = Qarta_sock_stream::direction_both;
    }
    void send_raw(const Bytes& bytes) {
        ASSERT_EQ(server.send_n(bytes.data(), bytes.size(), &two_seconds),
                  static_cast<std::ptrdiff_t>(bytes.size()));
    }
    Bytes receive_raw(std::size_t n) {
        Bytes bytes(n);
        bytes.resize(static_cast<std::size_t>(server.recv_n(bytes.data(), n, &two_seconds)));
        return bytes;
    }
    void packaged(int size) {
        client.transmission_type = Qarta_sock_stream::transmission_packaged;
        client.set_package_size(size);
    }

    Tcp_listener listener;
    Tcp_stream server;
    bool accepted = false;
    Qarta_sock_stream client;
};

template <class F> void expect_os_error(F&& f, int code, const std::string& text) {
    try {
        f();
        ADD_FAILURE() << "no error, expected " << text;
    } catch (const Qvm_os_exception& e) {
        EXPECT_EQ(e.code(), code) << e.what();
        EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
}

TEST_F(Sock_pair, APackagedTransmissionIsCutIntoPackagesAndEndsWithAPaddedOne) {
    packaged(4);
    const char data[] = "0123456789";
    EXPECT_EQ(client.write(data, 10), 10);
    client.finish_write_transmission();
    const Bytes want = {'0',  '1',  '2',  '3',  0x5D, 0x2A, 0x2A, 0x5B, '4',  '5',  '6',  '7',
                        0x5D, 0x2A, 0x2A, 0x5B, '8',  '9',  0,    0,    0x5D, 0x2D, 0x2D, 0x7C};
    EXPECT_EQ(receive_raw(want.size()), want);

    // Data that ends on a package boundary is followed by a whole package of zeros.
    client.reset_write_transmission();
    client.write(data, 4);
    client.finish_write_transmission();
    EXPECT_EQ(receive_raw(12), (Bytes{'0', '1', '2', '3', 0x5D, 0x2A, 0x2A, 0x5B, 0, 0, 0, 0}));
    EXPECT_EQ(receive_raw(4), (Bytes{0x5D, 0x2D, 0x2D, 0x7C}));
}

TEST_F(Sock_pair, ValuesComeBackAsTheyWereSentAndTheEndCodeEndsTheReading) {
    // The values a peer sends, packaged by 5 (they straddle the packages).
    Bytes wire;
    auto frame = [&](const Bytes& body) {
        for (std::size_t i = 0; i < body.size(); i += 5) {
            Bytes piece(body.begin() + static_cast<long>(i),
                        body.begin() + static_cast<long>(std::min(i + 5, body.size())));
            piece.resize(5, 0);
            wire.insert(wire.end(), piece.begin(), piece.end());
            const bool last = i + 5 >= body.size();
            const Bytes code = last ? Bytes{0x5D, 0x2D, 0x2D, 0x7C} : Bytes{0x5D, 0x2A, 0x2A, 0x5B};
            wire.insert(wire.end(), code.begin(), code.end());
        }
    };
    frame({0x01, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0x03, 0, 0, 0, 'a', 'b',  'c',
           0x02, 0,    0,    0,    'x',  'y',  0,    0,    0, 0, 0, 0,   0xF8, 0x3F});
    send_raw(wire);
    packaged(5);

    bool flag = false;
    short s = 0;
    int i = 0;
    vq_string text;
    char* c_text = nullptr;
    double d = 0;
    expect_os_error([&] { client >> flag; }, 1, "User is not allowed to read more data!");
    client.reset_read_transmission();
    client >> flag >> s >> i >> text >> c_text >> d;
    EXPECT_TRUE(flag);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(i, 0x12345678);
    EXPECT_STREQ(text.c_str(), "abc");
    ASSERT_NE(c_text, nullptr);
    EXPECT_STREQ(c_text, "xy");
    std::free(c_text);
    EXPECT_EQ(d, 1.5);
    EXPECT_FALSE(client.were_all_data_read()) << "the padding is still to come";
    client.finish_read_transmission();
    EXPECT_TRUE(client.were_all_data_read());
    expect_os_error([&] { client >> flag; }, 1, "User is not allowed to read more data!");
}

TEST_F(Sock_pair, TheStreamRefusesWhatItCannotCarry) {
    char buffer[8] = {};
    struct Case {
        const char* name;
        int direction;
        int type;
        bool writing;
        int n;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"write without the write state", Qarta_sock_stream::direction_read, 0, true, 1, 0,
         "WRITE state is not set!"},
        {"read without the read state", Qarta_sock_stream::direction_write, 0, false, 1, 0,
         "READ state is not set!"},
        {"unknown transmission type", Qarta_sock_stream::direction_both, 7, true, 1, 0,
         "Not supported sock transmission type!"},
        {"nothing to write packaged", Qarta_sock_stream::direction_both, 1, true, 0, 0, "No data to write!"},
        {"nothing to read packaged", Qarta_sock_stream::direction_both, 1, false, 0, 0,
         "Data lenght to read should be grater than 0!"},
    };
    client.set_package_size(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.direction = c.direction;
        client.transmission_type = c.type;
        expect_os_error([&] { c.writing ? client.write(buffer, c.n) : client.read(buffer, c.n); }, c.code,
                        c.text);
    }
    client.direction = Qarta_sock_stream::direction_both;
    client.transmission_type = Qarta_sock_stream::transmission_raw;
    EXPECT_EQ(client.write(buffer, 0), 0);
    EXPECT_EQ(client.read(buffer, 0), 0);
    expect_os_error([&] { client.set_package_size(0); }, 0, "Invalid package size!");
    expect_os_error([&] { client.write(1L << 40); }, 0, "does not fit in 4 bytes");
}

TEST_F(Sock_pair, APackagedStreamWithoutASizeRefusesInsteadOfSendingCodesForEver) {
    Qarta_sock_stream fresh;
    Tcp_stream& borrowed = server;
    fresh.attach_stream(borrowed);
    fresh.direction = Qarta_sock_stream::direction_both;
    fresh.transmission_type = Qarta_sock_stream::transmission_packaged;
    expect_os_error([&] { fresh.write("ab", 2); }, 0, "Invalid package size!");
    fresh.reset_read_transmission();
    char buffer[2];
    expect_os_error([&] { fresh.read(buffer, 2); }, 0, "Invalid package size!");
    fresh.detach_stream();
    EXPECT_FALSE(fresh.is_stream_attached());
    EXPECT_GE(server.handle(), 0) << "a borrowed stream stays its owner's";
}

TEST_F(Sock_pair, ABadControlCodeOrAShortReadStopsTheReading) {
    send_raw({'a', 'b', 0x11, 0x22, 0x33, 0x44});
    packaged(2);
    client.reset_read_transmission();
    char buffer[4];
    expect_os_error([&] { client.read(buffer, 2); }, 0, "Invalid transmission control code!");
    // Out of step with the packages, the reader reads no further: finishing ends at once.
    EXPECT_TRUE(client.were_all_data_read());
    client.read_until_transmission_terminator();
    expect_os_error([&] { client.read(buffer, 1); }, 1, "User is not allowed to read more data!");

    // A package whose control code never comes ends the transmission the same way.
    client.reset_read_transmission();
    send_raw({'c', 'd', 0x5D});
    expect_os_error([&] { client.read(buffer, 2); }, 0, "Could not receive bytes!");
    EXPECT_TRUE(client.were_all_data_read());

    client.transmission_type = Qarta_sock_stream::transmission_raw;
    send_raw({1, 2});
    server.close_writer();
    expect_os_error([&] { client.read(buffer, 4); }, 502,
                    "Qarta_sock_stream::read - Could not read data! Data received / to receive: 2 / 4 [B]");
}

TEST_F(Sock_pair, ATextLengthFromThePeerBeyondAnySentTextIsRefused) {
    for (const Bytes& length : {Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes{0x01, 0x00, 0x00, 0x10}}) {
        send_raw(length);
        vq_string text("kept");
        expect_os_error([&] { client.read(text); }, 0, "Invalid text length");
        EXPECT_STREQ(text.c_str(), "kept");
    }
    send_raw({0xFF, 0xFF, 0xFF, 0x7F});
    char* c_text = nullptr;
    expect_os_error([&] { client.read(c_text); }, 0, "Invalid text length");
    EXPECT_EQ(c_text, nullptr);
}

TEST(Sock_stream, TimeoutsConnectionAttemptsAndTheExceptionMask) {
    Qarta_sock_stream s;
    EXPECT_EQ(s.server_response_timeout().sec, 1200);
    EXPECT_EQ(s.send_timeout().sec, 60000);
    EXPECT_EQ(s.receive_timeout().sec, 60000);
    EXPECT_EQ(s.connection_timeout().sec, 10000);
    s.set_receive_timeout(1500);
    s.set_send_timeout(1500);
    s.set_connection_timeout(250);
    EXPECT_EQ(s.receive_timeout().sec, 1);
    EXPECT_EQ(s.receive_timeout().usec, 500000);
    EXPECT_EQ(s.send_timeout().sec, 1500);
    EXPECT_EQ(s.connection_timeout().usec, 250000);

    EXPECT_FALSE(s.open()) << "nothing was created";
    Tcp_listener gone;
    ASSERT_TRUE(gone.open(0));
    const std::uint16_t port = gone.port();
    gone.close();
    for (const int attempts : {3, 0}) {
        SCOPED_TRACE(attempts);
        Qarta_sock_stream c;
        c.set_connection_attempts(attempts);
        c.set_connection_timeout(500);
        c.create_stream(Qarta_uri("127.0.0.1", port));
        EXPECT_NO_THROW(c.throw_exception_conditionally("nothing failed yet"));
        c.exceptions(Qarta_sock_stream::failbit);
        expect_os_error([&] { c.open(); }, 501, "Qarta_sock_stream::open(Qarta_uri) - Connection failed.");
        EXPECT_EQ(c.rdstate(), Qarta_sock_stream::failbit);
        EXPECT_THROW(c.throw_exception_conditionally("failed"), Qarta_sock_stream::failure);
        c.exceptions(Qarta_sock_stream::badbit);
        EXPECT_EQ(c.rdstate(), 0U);
        EXPECT_NO_THROW(c.throw_exception_conditionally("state cleared"));
    }

    Qarta_transmission_data record;
    Qarta_item_transceiver_data* data = record.get_item_transceiver_data();
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(record.get_item_transceiver_data(), data);
}

} // namespace
