// The address books of Evolution and GNOME Contacts, read through the
// Evolution Data Server client library while its service runs on the
// session bus. Without a session bus the reader gives nothing at once
// instead of waiting for a bus that will not come.
#pragma push_macro("signals")
#undef signals
#include <libebook/libebook.h>
#pragma pop_macro("signals")

#include "AddressBookReader.h"
#include "EContactAddresses.h"

#include <QtGlobal>

#include <memory>

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

QString messageOf(GError* error) {
    const std::unique_ptr<GError, GErrorFree> owned(error);
    return owned ? QString::fromUtf8(owned->message) : QString();
}

// The local book reports itself disconnected; waiting for it to connect
// would never end, so the client does not wait.
constexpr guint32 kDoNotWaitForConnection = static_cast<guint32>(-1);

AddressBookContents readBook(ESource* source) {
    AddressBookContents contents;
    const QString book = QString::fromUtf8(e_source_get_display_name(source));
    GError* error = nullptr;
    GObjectPtr<EClient> client(e_book_client_connect_sync(source, kDoNotWaitForConnection, nullptr, &error));
    if (!client) {
        contents.notes.append({book, messageOf(error)});
        return contents;
    }
    EBookQuery* query = e_book_query_any_field_contains("");
    gchar* sexp = e_book_query_to_string(query);
    e_book_query_unref(query);
    GSList* contacts = nullptr;
    const gboolean ok = e_book_client_get_contacts_sync(E_BOOK_CLIENT(client.get()), sexp, &contacts, nullptr, &error);
    g_free(sexp);
    if (!ok) {
        contents.notes.append({book, messageOf(error)});
        return contents;
    }
    for (GSList* item = contacts; item; item = item->next)
        contents.addresses += addressesOfContact(E_CONTACT(item->data), book);
    g_slist_free_full(contacts, g_object_unref);
    return contents;
}

class EvolutionReader final : public AddressBookReader {
public:
    AddressBookContents read() const override {
        AddressBookContents contents;
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return contents;
        GError* error = nullptr;
        GObjectPtr<ESourceRegistry> registry(e_source_registry_new_sync(nullptr, &error));
        if (!registry) {
            // No Evolution Data Server on this desktop: no book to miss.
            g_clear_error(&error);
            return contents;
        }
        GList* sources = e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_ADDRESS_BOOK);
        for (GList* item = sources; item; item = item->next)
            contents.append(readBook(E_SOURCE(item->data)));
        g_list_free_full(sources, g_object_unref);
        return contents;
    }
};

} // namespace

std::unique_ptr<AddressBookReader> makeEvolutionReader() { return std::make_unique<EvolutionReader>(); }
