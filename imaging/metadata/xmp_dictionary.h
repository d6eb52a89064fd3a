// The XMP packet of an image as a dictionary, for TIOParams.Dict under "XMP".
//
// The properties of every rdf:Description of the packet are gathered into one
// dictionary keyed by their qualified names ("dc:format", "xmp:Rating"): a
// property written as an attribute or as an element holding text gives its
// text; an rdf:Seq, rdf:Bag or rdf:Alt gives a list of its items; a structure
// gives a nested dictionary. A packet without rdf:Description is given in its
// element structure from the root. Namespace declarations are left out.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <memory>

class TIEDictionary;

// Never null; empty when the packet is not well-formed XML or holds nothing.
std::unique_ptr<TIEDictionary> IEXMPToDictionary(const AnsiString& Packet);
