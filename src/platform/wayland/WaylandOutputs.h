#pragma once

// The compositor's outputs as the registry brings and takes them: each one's mode, scale and
// (with xdg-output) logical place, current as of its last done.

#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct wl_output;
struct wl_registry;
struct zxdg_output_manager_v1;

namespace kelvo::wayland {

class WaylandOutputs
{
public:
    struct Callbacks
    {
        // An output came, went, or changed its size or scale.
        std::function<void()> changed;
        // Before the output's proxy is destroyed.
        std::function<void(wl_output*)> removed;
    };

    explicit WaylandOutputs(Callbacks callbacks);
    ~WaylandOutputs();
    WaylandOutputs(const WaylandOutputs&) = delete;
    WaylandOutputs& operator=(const WaylandOutputs&) = delete;

    void add(wl_registry* registry, uint32_t name, uint32_t version);
    // False where the global was no output.
    bool remove(uint32_t name);
    // Logical sizes for every output, now and to come; the manager is ours from here on.
    void useXdgOutputs(zxdg_output_manager_v1* manager);
    bool hasXdgOutputs() const { return m_xdgOutputs != nullptr; }

    // The toolkit's primary screen, else the first one told; null before any told its size.
    wl_output* primary() const;
    // Empty for an output not told yet.
    QRect logicalRect(const wl_output* proxy) const;
    // 1 for unknown outputs.
    int scaleOf(const wl_output* proxy) const;
    // 0 for unknown outputs.
    double pixelRatioOf(const wl_output* proxy) const;

private:
    friend struct OutputListeners;
    struct Output;
    void watchLogicalSize(Output& output);
    const Output* find(const wl_output* proxy) const;

    Callbacks m_callbacks;
    zxdg_output_manager_v1* m_xdgOutputs = nullptr;
    std::vector<std::unique_ptr<Output>> m_outputs;
};

} // namespace kelvo::wayland
