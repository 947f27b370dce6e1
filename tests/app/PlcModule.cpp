#include "PlcModule.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

struct PlcModule::Context {
  modbus_t* modbus = nullptr;
  modbus_mapping_t* map = nullptr;
};

PlcModule::PlcModule() : ctx_(new Context) {
  // Port 0: the kernel picks a free one, read back from the socket.
  ctx_->modbus = modbus_new_tcp("127.0.0.1", 0);
  ctx_->map = modbus_mapping_new(kCoils, 0, 0, 0);
  if (!ctx_->modbus || !ctx_->map) return;
  listenFd_ = modbus_tcp_listen(ctx_->modbus, 4);
  if (listenFd_ < 0) return;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

PlcModule::~PlcModule() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  if (ctx_->map) modbus_mapping_free(ctx_->map);
  if (ctx_->modbus) modbus_free(ctx_->modbus);
  delete ctx_;
}

bool PlcModule::coil(int number) const {
  if (number < 0 || number >= kCoils || !ctx_->map) return false;
  std::lock_guard<std::mutex> hold(lock_);
  return ctx_->map->tab_bits[number] != 0;
}

void PlcModule::serve() {
  // One connection at a time is served; a new one replaces the old, as the
  // controller drops its connection before it makes the next.
  int client = -1;
  uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
  while (!stop_) {
    std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
    if (client >= 0) fds.push_back({client, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      const int accepted = ::accept(listenFd_, nullptr, nullptr);
      if (accepted >= 0) {
        if (client >= 0) ::close(client);
        client = accepted;
        ++connections_;
        continue;
      }
    }
    if (client < 0 || !(fds.back().revents & (POLLIN | POLLHUP | POLLERR))) continue;
    modbus_set_socket(ctx_->modbus, client);
    const int n = modbus_receive(ctx_->modbus, request);
    if (n > 0) {
      std::lock_guard<std::mutex> hold(lock_);
      modbus_reply(ctx_->modbus, request, n, ctx_->map);
      ++requests_;
    } else if (n < 0) {
      ::close(client);
      client = -1;
      ++closes_;
    }
  }
  if (client >= 0) ::close(client);
}
