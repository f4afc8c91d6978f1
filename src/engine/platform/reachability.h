#pragma once
// Whether the device can reach a network: the ad service reports display failures that happen
// offline. Installed as an engine service; tests set a fixed answer.
namespace hs {

/// Answers whether a network is reachable.
class Reachability {
public:
    virtual ~Reachability() = default;
    virtual bool IsReachable() const = 0;
};

/// Reachable while a non-loopback network interface is up and running with an address (in the
/// browser: while it reports being online).
class SystemReachability final : public Reachability {
public:
    bool IsReachable() const override;
};

/// A fixed answer (tests, headless runs).
class FixedReachability final : public Reachability {
public:
    explicit FixedReachability(bool reachable) : reachable_(reachable) {}
    bool IsReachable() const override { return reachable_; }
    void Set(bool reachable) { reachable_ = reachable; }

private:
    bool reachable_;
};

}  // namespace hs
