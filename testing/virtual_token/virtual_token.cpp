// The virtual USB token: answers the token's command set (class 0xDD:
// 0x0B control with parameters 30, 33, 34; 0x0A read page; 0xA1
// identification) over the socket protocol of vsmartcard's vpcd, so that
// pcscd shows it in a reader and the core's PC/SC path runs end to end.
//
//   zarn_virtual_token --port N --carrier FOLDER [--host 127.0.0.1]
//                      [--ready FILE] [--wait SECONDS]
//
// The carrier folder has the simulator's layout (platform/device_sim.h:
// rom, pages, faults). vpcd listens; the token connects to it (retrying
// for --wait seconds), then each message is a 2-byte big-endian length and
// its bytes: one byte 0 power off, 1 power on, 2 reset, 4 get ATR; any
// other message is an APDU, answered the same way. absent=1 in the faults
// ends the connection (the card is removed); transmit_fail answers nothing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/hex.h"
#include "platform/codepage.h"
#include "platform/device_sim.h"

namespace {

// T=0 and T=1 offered; pcscd negotiates T=1 when the caller allows it.
const std::uint8_t atr[] = {0x3B, 0x80, 0x80, 0x01, 0x01};

bool read_exact(int fd, std::uint8_t* buffer, std::size_t length) {
  while (length > 0) {
    ssize_t got = ::recv(fd, buffer, length, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    length -= static_cast<std::size_t>(got);
  }
  return true;
}

bool write_exact(int fd, const std::uint8_t* buffer, std::size_t length) {
  while (length > 0) {
    ssize_t sent = ::send(fd, buffer, length, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    buffer += sent;
    length -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool send_message(int fd, const std::uint8_t* data, std::size_t length) {
  std::uint8_t header[2];
  return ByteWriter(header, sizeof header).put_u16_be(static_cast<std::uint16_t>(length)) &&
         write_exact(fd, header, 2) && write_exact(fd, data, length);
}

int connect_to(const std::string& host, int port, int wait_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return -1;
  while (true) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return fd;
    }
    ::close(fd);
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string hex(const std::uint8_t* bytes, std::size_t length) { return hex_encode(bytes, length, HexCase::upper); }

int usage() {
  std::fprintf(stderr, "usage: zarn_virtual_token --port N --carrier FOLDER [--host ADDR] [--ready FILE] [--wait S]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1", carrier, ready;
  int port = 0x8C7B, wait_seconds = 20;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (option == "--port") port = std::atoi(value.c_str());
    else if (option == "--host") host = value;
    else if (option == "--carrier") carrier = value;
    else if (option == "--ready") ready = value;
    else if (option == "--wait") wait_seconds = std::atoi(value.c_str());
    else return usage();
  }
  if (carrier.empty() || port <= 0 || port > 65535) return usage();
  platform::sim::TokenCommands token(platform::to_wide(carrier, platform::CodePage::utf8));

  int fd = connect_to(host, port, wait_seconds);
  if (fd < 0) {
    std::fprintf(stderr, "virtual token: cannot reach vpcd at %s:%d\n", host.c_str(), port);
    return 1;
  }
  platform::sim::log("vpcd connected " + std::to_string(port));
  if (!ready.empty()) platform::sim::write_file(platform::to_wide(ready, platform::CodePage::utf8), "ready\n");

  std::vector<std::uint8_t> message;
  while (true) {
    std::uint8_t header[2];
    if (!read_exact(fd, header, 2)) break;
    std::uint16_t length = 0;
    ByteReader(header, sizeof header).get_u16_be(&length);
    message.resize(length);
    if (length > 0 && !read_exact(fd, message.data(), length)) break;
    if (length == 1) {
      bool alive = true;
      switch (message[0]) {
        case 0:  // power off
        case 1:  // power on
        case 2:  // reset
          token.reset();
          break;
        case 4:  // get ATR
          alive = send_message(fd, atr, sizeof atr);
          break;
        default:
          break;
      }
      if (!alive) break;
      continue;
    }
    // A removed card: the connection ends, and vpcd reports no card.
    platform::sim::Carrier present(token.carrier_folder(), false);
    if (!present.present()) {
      platform::sim::log("vpcd removed");
      break;
    }
    if (!token.reachable()) {
      platform::sim::log("vpcd apdu " + hex(message.data(), length < 4 ? length : 4) + " dropped");
      if (!send_message(fd, nullptr, 0)) break;
      continue;
    }
    std::vector<std::uint8_t> reply = token.answer(message.data(), length);
    platform::sim::log("vpcd apdu " + hex(message.data(), length < 4 ? length : 4) + " -> " +
                       hex(reply.data() + (reply.size() >= 2 ? reply.size() - 2 : 0), reply.size() >= 2 ? 2 : reply.size()));
    if (!send_message(fd, reply.data(), reply.size())) break;
  }
  ::close(fd);
  return 0;
}
