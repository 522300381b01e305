/*
 * Lists USB devices through libusb and opens one by its place in the last list. devices rebuilds
 * m_paths next to the returned list: each path is the bus number followed by the port chain, and
 * both are sorted together, so index i names the same device in each. open lists the devices again
 * and matches that path instead of keeping device pointers. The libusb context is made on first
 * use and freed with the provider; current returns a provider given to setCurrent, or else one
 * built-in libusb provider.
 */
#include "UsbDevices.h"

#include <libusb.h>

#include <algorithm>

namespace {

QString endpointText(const libusb_endpoint_descriptor &ep)
{
    // The low two bits of bmAttributes pick the transfer type and index these four names; the
    // address prints as two hex digits, for example 0x81 for endpoint 1 In.
    static const char *const kinds[] = {"Control", "Isochronous", "Bulk", "Interrupt"};
    const bool in = (ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
    return QStringLiteral("Endpoint 0x%1 %2 %3")
        .arg(ep.bEndpointAddress, 2, 16, QLatin1Char('0'))
        .arg(QLatin1String(kinds[ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK]))
        .arg(in ? QStringLiteral("In") : QStringLiteral("Out"));
}

class LibUsbProvider final : public UsbProvider
{
public:
    ~LibUsbProvider() override
    {
        close();
        if (m_context)
            libusb_exit(m_context);
    }

    QList<UsbDevice> devices() override
    {
        QList<UsbDevice> found;
        // Cleared first, so a failed listing leaves open nothing to match.
        m_paths.clear();
        if (!context())
            return found;
        libusb_device **list = nullptr;
        const ssize_t count = libusb_get_device_list(m_context, &list);
        if (count < 0)
            return found;
        struct Entry
        {
            UsbDevice device;
            QByteArray path; // bus then port numbers, to sort and to find it again
        };
        QList<Entry> entries;
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device *dev = list[i];
            libusb_device_descriptor desc{};
            // Hubs, and devices whose descriptor cannot be read, are left out, so the list indexes
            // count only the shown devices.
            if (libusb_get_device_descriptor(dev, &desc) != 0 || desc.bDeviceClass == LIBUSB_CLASS_HUB)
                continue;
            Entry entry;
            UsbDevice &d = entry.device;
            d.vendorId = desc.idVendor;
            d.productId = desc.idProduct;
            d.bus = libusb_get_bus_number(dev);
            d.port = libusb_get_port_number(dev);
            uint8_t ports[8];
            // Returns the count written or a negative error; a negative depth leaves the path as
            // just the bus byte.
            const int depth = libusb_get_port_numbers(dev, ports, sizeof ports);
            entry.path.append(char(d.bus));
            for (int p = 0; p < depth; ++p)
                entry.path.append(char(ports[p]));
            // Led by letters: a text that starts with digits is reordered in
            // the program's right-to-left lists.
            d.text = QStringLiteral("Bus %1 Port %2: ID %3:%4")
                         .arg(d.bus)
                         .arg(d.port)
                         .arg(d.vendorId, 4, 16, QLatin1Char('0'))
                         .arg(d.productId, 4, 16, QLatin1Char('0'));
            libusb_config_descriptor *config = nullptr;
            // The active configuration is read first, then configuration 0; a device with neither
            // gets no endpoints.
            if (libusb_get_active_config_descriptor(dev, &config) == 0
                || libusb_get_config_descriptor(dev, 0, &config) == 0) {
                for (int f = 0; f < config->bNumInterfaces; ++f) {
                    const libusb_interface &iface = config->interface[f];
                    for (int a = 0; a < iface.num_altsetting; ++a) {
                        const libusb_interface_descriptor &alt = iface.altsetting[a];
                        for (int e = 0; e < alt.bNumEndpoints; ++e) {
                            const libusb_endpoint_descriptor &ep = alt.endpoint[e];
                            const UsbEndpoint endpoint{ep.bEndpointAddress, endpointText(ep)};
                            // Endpoints are split by the direction bit; each alternate setting
                            // adds its own, so one address can appear more than once.
                            if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN)
                                d.in.append(endpoint);
                            else
                                d.out.append(endpoint);
                        }
                    }
                }
                libusb_free_config_descriptor(config);
            }
            entries.append(entry);
        }
        // Passing 1 unreferences the devices; only the copied values and paths are kept.
        libusb_free_device_list(list, 1);
        // The byte-wise comparison sorts by bus, then port by port, with a shorter path before a
        // longer one that starts with it.
        std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.path < b.path; });
        for (const Entry &e : entries) {
            found.append(e.device);
            m_paths.append(e.path);
        }
        return found;
    }

    bool open(int index) override
    {
        close();
        // An index outside the last list, or no context, fails after any open handle has been
        // closed.
        if (index < 0 || index >= m_paths.size() || !context())
            return false;
        libusb_device **list = nullptr;
        const ssize_t count = libusb_get_device_list(m_context, &list);
        if (count < 0)
            return false;
        // The loop stops at the first handle opened. A matching device that libusb_open refuses
        // resets the handle and the search goes on, so open returns false when the device has gone
        // or cannot be opened.
        for (ssize_t i = 0; i < count && !m_handle; ++i) {
            uint8_t ports[8];
            const int depth = libusb_get_port_numbers(list[i], ports, sizeof ports);
            QByteArray path(1, char(libusb_get_bus_number(list[i])));
            for (int p = 0; p < depth; ++p)
                path.append(char(ports[p]));
            if (path == m_paths.at(index) && libusb_open(list[i], &m_handle) != 0)
                m_handle = nullptr;
        }
        libusb_free_device_list(list, 1);
        return m_handle != nullptr;
    }

    void close() override
    {
        if (m_handle)
            libusb_close(m_handle);
        m_handle = nullptr;
    }

private:
    libusb_context *context()
    {
        // A failed libusb_init leaves the context null, so the next call tries again.
        if (!m_context && libusb_init(&m_context) != 0)
            m_context = nullptr;
        return m_context;
    }

    libusb_context *m_context = nullptr;
    libusb_device_handle *m_handle = nullptr;
    QList<QByteArray> m_paths;
};

UsbProvider *g_current = nullptr;

} // namespace

UsbProvider::~UsbProvider() = default;

UsbProvider &UsbProvider::current()
{
    if (g_current)
        return *g_current;
    // Built on first use and kept until program exit; its destructor closes any open handle and
    // exits libusb.
    static LibUsbProvider libusb;
    return libusb;
}

// Only the pointer is stored and nothing here deletes it; passing null makes current return the
// libusb provider again.
void UsbProvider::setCurrent(UsbProvider *p)
{
    g_current = p;
}
