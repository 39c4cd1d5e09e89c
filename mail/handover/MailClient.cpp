/*
 * Keeps an installed client in a global pointer; current returns it, or else a DesktopMailClient
 * created on first use.
 */
#include "MailClient.h"

#include "DesktopMailClient.h"

namespace {
MailClient* g_installed = nullptr;
} // namespace

std::optional<QList<PickedRecipient>> MailClient::pickAddresses(const AddressDialogTexts&, unsigned) {
    return std::nullopt;
}

MailClient& MailClient::current() {
    static DesktopMailClient desktop;
    return g_installed ? *g_installed : desktop;
}

void MailClient::install(MailClient* client) { g_installed = client; }
