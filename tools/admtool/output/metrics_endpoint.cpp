/*
 * Serves metric families over HTTP through prometheus-cpp. Start opens the listening server and
 * wraps it in a PrometheusEndpoint, which registers a Families object with it. On a scrape the
 * server calls Families::Collect, which runs the caller's `collect` and converts the result to the
 * library's types, so nothing is cached between scrapes. If the server cannot be opened,
 * WhyNotListening looks for a reason to put in the error.
 */
#include "output/metrics_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <limits>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <prometheus/collectable.h>
#include <prometheus/exposer.h>
#include <prometheus/metric_family.h>

namespace admtool {
namespace {

// Scrapes are few and quick; one more thread lets a slow one not hold up the next.
constexpr size_t kServerThreads = 2;

std::vector<prometheus::ClientMetric::Label> LabelsOf(const MetricLabels &labels)
{
    std::vector<prometheus::ClientMetric::Label> out;
    out.reserve(labels.size());
    for (const auto &label : labels) {
        out.push_back({label.name, label.value});
    }
    return out;
}

// Buckets are cumulative: each counts the observations up to its bound, not just those since the
// bound before. Observations of 1, 2 and 2 with bounds 1 and 2 would give 1, 3 and, for infinity,
// 3.
prometheus::ClientMetric::Histogram HistogramOf(const DelayHistogram &histogram)
{
    prometheus::ClientMetric::Histogram out;
    out.sample_count = histogram.Count();
    out.sample_sum = histogram.SumSeconds();
    for (size_t i = 0; i < kDelayBucketBoundsSeconds.size(); ++i) {
        out.bucket.push_back({histogram.CumulativeCount(i), kDelayBucketBoundsSeconds[i]});
    }
    // The bucket without an upper limit has to equal sample_count, so both come from Count().
    out.bucket.push_back({histogram.Count(), std::numeric_limits<double>::infinity()});
    return out;
}

prometheus::MetricFamily FamilyOf(const MetricFamily &family)
{
    prometheus::MetricFamily out;
    // The older text format prometheus-cpp writes names a counter's family by its samples.
    out.name = family.type == MetricType::kCounter ? family.name + "_total" : family.name;
    out.help = family.help;
    out.type = family.type == MetricType::kCounter     ? prometheus::MetricType::Counter
               : family.type == MetricType::kHistogram ? prometheus::MetricType::Histogram
                                                       : prometheus::MetricType::Gauge;
    for (const auto &sample : family.samples) {
        prometheus::ClientMetric metric;
        metric.label = LabelsOf(sample.labels);
        switch (family.type) {
        case MetricType::kCounter:
            metric.counter.value = sample.value;
            break;
        case MetricType::kHistogram:
            metric.histogram = HistogramOf(sample.histogram);
            break;
        case MetricType::kGauge:
            metric.gauge.value = sample.value;
            break;
        }
        out.metric.push_back(std::move(metric));
    }
    return out;
}

// Adapts the caller's function to the interface the server scrapes. Collect runs on a server
// thread, possibly at the same time as another scrape's.
class Families : public prometheus::Collectable {
public:
    explicit Families(MetricsEndpoint::Collect collect) : collect_(std::move(collect)) {}

    std::vector<prometheus::MetricFamily> Collect() const override
    {
        std::vector<prometheus::MetricFamily> out;
        for (const auto &family : collect_()) {
            out.push_back(FamilyOf(family));
        }
        return out;
    }

private:
    MetricsEndpoint::Collect collect_;
};

// Why the server could not listen: it says only that it could not, so the
// reason is asked of the system by binding a socket alike.
std::string WhyNotListening(const ListenAddress &where)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(where.port);
    // inet_pton returns 1 only for a well-formed dotted address, so a host name or an IPv6 address
    // ends here.
    if (inet_pton(AF_INET, where.address.c_str(), &address.sin_addr) != 1) {
        return "not an IPv4 address";
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::generic_category().message(errno);
    }
    // Lets the trial bind succeed over old connections in TIME_WAIT, which would otherwise be
    // reported as an address in use.
    const int on = 1;
    (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 && listen(fd, 1) == 0;
    // Saved before close, which may itself change errno. It has a meaning only when bind or listen
    // failed.
    const int error = errno;
    close(fd);
    // The trial socket could listen, so the system has no error to name and a general text stands
    // in.
    return bound ? std::string("the server could not start there") : std::generic_category().message(error);
}

class PrometheusEndpoint : public MetricsEndpoint {
public:
    PrometheusEndpoint(const ListenAddress &listen, std::unique_ptr<prometheus::Exposer> exposer,
                       std::shared_ptr<Families> families)
        : listen_(listen), exposer_(std::move(exposer)), families_(std::move(families))
    {
        // The server keeps only a weak reference to what is registered, so families_ must hold the
        // object for as long as scrapes are to find it.
        exposer_->RegisterCollectable(families_);
        // The server is already listening when it is handed over, so its real port can be read
        // here: asked for port 0, Address() then gives the port the system chose.
        const std::vector<int> ports = exposer_->GetListeningPorts();
        if (!ports.empty()) {
            listen_.port = static_cast<uint16_t>(ports.front());
        }
    }
    // The server's threads end before what they call goes.
    ~PrometheusEndpoint() override { exposer_.reset(); }

    ListenAddress Address() const override { return listen_; }

private:
    ListenAddress listen_;
    std::unique_ptr<prometheus::Exposer> exposer_;
    // Members are destroyed in reverse order, which would let this go before exposer_; the
    // destructor's explicit reset turns that round.
    std::shared_ptr<Families> families_;
};

} // namespace

Result<std::unique_ptr<MetricsEndpoint>> MetricsEndpoint::Start(const ListenAddress &listen, const Collect &collect)
{
    std::unique_ptr<prometheus::Exposer> exposer;
    try {
        // The constructor opens the port and throws when it cannot; the exception is turned into a
        // Result here.
        exposer = std::make_unique<prometheus::Exposer>(listen.Text(), kServerThreads);
    } catch (const std::exception &) {
        return InputError(fmt::format("cannot listen on {}: {}", listen.Text(), WhyNotListening(listen)));
    }
    return std::unique_ptr<MetricsEndpoint>(
        new PrometheusEndpoint(listen, std::move(exposer), std::make_shared<Families>(collect)));
}

} // namespace admtool
