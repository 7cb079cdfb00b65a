/*
 * Holds the shared link state: the receive buffer, the interface kind with its chunk size, and the
 * command names by code. InitCommun sets all of it up, and SetCommInterface changes both the chunk
 * size and the Confirm name. Chunks end in a 16-bit length and a 32-bit byte sum, written by
 * AppendChunkTrailer and checked by CheckFrame.
 */
#include "core/Commun.h"

std::vector<uint8_t> RxBuf;
uint8_t CommInterface = 2;
uint16_t ChunkSize = 1018;
// Indexed by command code; codes without a name stay empty.
std::array<std::string, 98> CmdNames;

namespace {

void FillCmdNames() {
    for (auto& n : CmdNames)
        n.clear();
    const struct {
        uint8_t code;
        const char* name;
    } known[] = {
        {Cmd::Ready, "Ready"},
        {Cmd::Abort, "Abort"},
        {Cmd::Confirm, "Confirm"},
        {Cmd::SendDaqInfo, "SendDaqInfo"},
        {Cmd::FreTable, "FreTable"},
        {Cmd::GetGenStat, "GetGenStat"},
        {Cmd::SetGen, "SetGen"},
        {Cmd::SpeSetup, "SpeSetup"},
        {Cmd::KufSetup, "KufSetup"},
        {Cmd::SendNext, "SendNext"},
        {Cmd::MeasObject, "MeasObject"},
        {Cmd::SweepStart, "SweepStart"},
        {Cmd::SweepStop, "SweepStop"},
        {Cmd::FilePath, "FilePath"},
        {Cmd::CreateFile, "CreateFile"},
        {Cmd::ChunkEnd, "ChunkEnd"},
        {Cmd::FileEnd, "FileEnd"},
        {Cmd::OpenFile, "OpenFile"},
        {Cmd::SendFile, "SendFile"},
        {Cmd::DataBegin, "DataBegin"},
        {Cmd::SuspGen, "SuspGen"},
        {Cmd::SuspSpe, "SuspSpe"},
        {Cmd::ServerHalt, "ServerHalt"},
        {Cmd::DoZeroPwm, "DoZeroPwm"},
        {Cmd::SendSpeCfg, "SendSpeCfg"},
        {Cmd::FetchLast, "FetchLast"},
        {Cmd::SetChunkSize, "SetChunkSize"},
        {Cmd::RptChunk, "RptChunk"},
        {Cmd::SendSrvNum, "SendSrvNum"},
        {Cmd::SendSrvInfo, "SendSrvInfo"},
        {Cmd::AddData, "AddData"},
        {Cmd::GetGenCfg2, "GetGenCfg2"},
        {Cmd::DaqSetup, "DaqSetup"},
        {Cmd::GenRstProtec, "GenRstProtec"},
        {Cmd::SpeRstProtec, "SpeRstProtec"},
        {Cmd::GetSpeStp, "GetSpeStp"},
        {Cmd::FreParams, "FreParams"},
    };
    // Every listed code must be below 98, since this indexing is unchecked.
    for (const auto& k : known)
        CmdNames[k.code] = k.name;
}

} // namespace

void InitCommun() {
    RxBuf.assign(RxBufSize, 0);
    FillCmdNames();
    // This must run after FillCmdNames, which would otherwise reset the Confirm entry that
    // SetCommInterface relabels.
    SetCommInterface(2);
}

void DoneCommun() {
    RxBuf.clear();
    RxBuf.shrink_to_fit();
}

void SetCommInterface(uint8_t kind) {
    CommInterface = kind;
    // Only kind 3 (CAN) gets 1022; every other kind, unknown ones included, gets 1018.
    ChunkSize = kind == 3 ? 1022 : 1018;
    CmdNames[Cmd::Confirm] = kind == 3 ? "AtQuery" : "Confirm";
}

std::string CommInterfaceName(uint8_t kind) {
    switch (kind) {
    case 1:
        return "ISA";
    case 2:
        return "RS232";
    case 3:
        return "CAN";
    case 4:
        return "LPT";
    default:
        return "No commun interface assigned";
    }
}

uint32_t ByteSum(const uint8_t* data, int32_t n) {
    // The sum wraps modulo 2^32, which matches the four sum bytes of the trailer.
    uint32_t s = 0;
    for (int32_t i = 0; i < n; ++i)
        s += data[i];
    return s;
}

std::string BytesToText(const uint8_t* data, int32_t n) {
    if (n <= 0)
        return {};
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
}

bool CheckFrame(const uint8_t* data, int32_t& n) {
    if (n < ChunkTrailerSize)
        return false;
    const uint8_t* t = data + n - ChunkTrailerSize;
    const uint32_t len = static_cast<uint32_t>(t[0]) | (static_cast<uint32_t>(t[1]) << 8);
    const uint32_t sum = static_cast<uint32_t>(t[2]) | (static_cast<uint32_t>(t[3]) << 8) |
                         (static_cast<uint32_t>(t[4]) << 16) | (static_cast<uint32_t>(t[5]) << 24);
    // The sum covers the payload and the two length bytes, but not the sum bytes themselves. On
    // failure n is left unchanged.
    if (len != static_cast<uint32_t>(n - ChunkTrailerSize) || sum != ByteSum(data, n - 4))
        return false;
    n -= ChunkTrailerSize;
    return true;
}

int32_t AppendChunkTrailer(uint8_t* data, int32_t n) {
    // The buffer needs room for six bytes past n, and the length keeps only its low 16 bits. For
    // example, payload {1,2,3} gets the bytes 3,0, then the sum 1+2+3+3+0 = 9 written as 9,0,0,0.
    data[n] = static_cast<uint8_t>(n);
    data[n + 1] = static_cast<uint8_t>(n >> 8);
    const uint32_t s = ByteSum(data, n + 2);
    for (int i = 0; i < 4; ++i)
        data[n + 2 + i] = static_cast<uint8_t>(s >> (8 * i));
    return n + ChunkTrailerSize;
}

void TCommun::Init() {
    TDev::Init();
    RxCount = 0;
    MaxErr = 5;
}

void TCommun::SendBytes(const uint8_t* data, int32_t n) {
    int32_t failed = 0;
    for (int32_t i = 0; i < n; ++i) {
        SendByte(data[i]);
        if (Err != 0 && ++failed >= MaxErr)
            break;
    }
    // Any failed byte gives code 2. A clean run sets Err to 0, which clears an earlier error.
    SetError(failed > 0 ? 2 : 0);
}

void TCommun::SendFramed(const std::function<void()>& payload, uint8_t code) {
    SendCtrl(Cmd::DataBegin);
    // Err is sampled after each step because a payload such as SendBytes rewrites it; the first
    // nonzero code of the three steps is the one kept.
    int32_t first = Err;
    payload();
    if (first == 0)
        first = Err;
    SendCtrl(code);
    if (first == 0)
        first = Err;
    SetError(first);
}

void TCommun::SendFrame(const uint8_t* data, int32_t n, uint8_t code) {
    SendFramed([&] { SendBytes(data, n); }, code);
}
