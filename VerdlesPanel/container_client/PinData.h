/* PinData.h — a mark on one navigation tab.
 *
 *   PinData pin;
 *   pin.type = PinData::PinType::error;
 *   pin.index = 2;
 *   std::string payload = pin.toXmlString();   // <PinData><type>error</type><index>2</index>...
 *
 * A new record names no tab (index -1); read from XML, an absent index
 * element means 0 (text that is not XML keeps -1).
 */
#ifndef VERDLES_CONTAINER_CLIENT_PINDATA_H
#define VERDLES_CONTAINER_CLIENT_PINDATA_H

#include <string>

#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT PinData {
public:
    /* The kinds of mark. */
    enum class PinType : int { none = 0, error = 1 };

    PinType type = PinType::none;  // the mark
    int index = -1;                // -1: no tab set

    PinData();
    /* The defaults, then both fields from `xml` (not XML: the defaults). */
    explicit PinData(const std::string& xml);

    /* The record as <PinData/>; empty when the document cannot be made. */
    std::string toXmlString();

    /* "error" reads as error, every other text as none; every value but
       error writes as "none". */
    PinType getPinTypeFromString(std::string& text);
    std::string getStringOfPinType(PinType value);
};

#endif  // VERDLES_CONTAINER_CLIENT_PINDATA_H
