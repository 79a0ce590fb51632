// The reader with its presenter: what a host that shows a panel drives. The reader's values go
// to the presenter, which writes the host's panel, status bar and properties list.
#pragma once

#include "ltc_reader.h"
#include "panel_sinks.h"
#include "reader_presenter.h"

namespace orvane {

struct DecoderHost {
    PanelSink& panel;
    StatusSink& status;
    PropertySink& properties;
    Clock& clock;
};

namespace detail {
// Built before the reader it listens to (a base initialised before LtcReader).
struct PresenterMember {
    explicit PresenterMember(const DecoderHost& host)
        : presenter(host.panel, host.status, host.properties) {}
    ReaderPresenter presenter;
};
}  // namespace detail

class LtcDecoder : private detail::PresenterMember, public LtcReader {
  public:
    explicit LtcDecoder(const DecoderHost& host)
        : PresenterMember(host), LtcReader({presenter, host.clock}) {}

    ReaderPresenter& Presenter() { return presenter; }
    const BoundTexts& Texts() const { return presenter.Texts(); }
    PanelTexts& Panel() { return presenter.Panel(); }
    void SetSevenSegmentDigits(bool on) { presenter.SetSevenSegmentDigits(on); }
};

}  // namespace orvane
