#!/usr/bin/env python3
"""A packs server for the download and installation tests, on 127.0.0.1 only: plain HTTP and
HTTPS (a certificate signed by a throwaway certificate authority that the openssl CLI makes in
FOLDER), both on ports the system picks. Prints "READY <http port> <https port> <ca file>" once
listening, and exits when its standard input closes (when the test that started it ends).

Paths: /files/<name> serves FOLDER/files/<name>, /slow/<name> the same a second later; the others
are hostile answers:
/404, /chunked, /stall, /silent, /lying-length, /short, /redirect/<n> (n more hops, then
/files/index.json), /to-http/<name> (to the plain server), /to-https/<name> (to the TLS one),
/endless/<name> (/files/index.json for index.json, else a 1 GiB body of zeros, sent until the
client hangs up), /stalled/<name> (/files/index.json for index.json, else 10 bytes of 100 and then
nothing).
Usage: pack_server.py FOLDER"""
import http.server
import os
import ssl
import subprocess
import sys
import threading
import time

FOLDER = sys.argv[1]
PORTS = {}


def make_certificates():
    def run(*args):
        subprocess.run(['openssl', *args], check=True, cwd=FOLDER, capture_output=True)
    ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes']
    run('req', '-x509', *ec, '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=throwaway test CA',
        '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign')
    run('req', *ec, '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=127.0.0.1')
    with open(os.path.join(FOLDER, 'server.ext'), 'w') as f:
        f.write('subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n')
    run('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
        '-out', 'server.pem', '-days', '2', '-extfile', 'server.ext')


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def head(self, code, headers):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()

    def redirect(self, location):
        self.head(302, [('Location', location), ('Content-Length', '0')])

    def do_GET(self):
        p = self.path
        if p.startswith('/slow/'):
            time.sleep(1)
            p = '/files/' + p[len('/slow/'):]
        if p.startswith('/files/'):
            path = os.path.join(FOLDER, 'files', p[len('/files/'):])
            if not os.path.isfile(path):
                self.head(404, [('Content-Length', '0')])
                return
            with open(path, 'rb') as f:
                data = f.read()
            self.head(200, [('Content-Length', str(len(data)))])
            self.wfile.write(data)
        elif p in ('/endless/index.json', '/stalled/index.json'):
            self.redirect('/files/index.json')
        elif p.startswith('/stalled/'):
            self.head(200, [('Content-Length', '100')])
            self.wfile.write(b'x' * 10)
            self.wfile.flush()
            time.sleep(60)
        elif p.startswith('/endless/'):
            self.head(200, [('Content-Length', str(1 << 30))])
            chunk = bytes(1 << 16)
            try:
                for _ in range((1 << 30) // len(chunk)):
                    self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            self.close_connection = True
        elif p == '/404':
            self.head(404, [('Content-Length', '9')])
            self.wfile.write(b'not found')
        elif p == '/chunked':
            self.head(200, [('Transfer-Encoding', 'chunked')])
            for i in range(5):
                chunk = bytes([65 + i]) * 1000
                self.wfile.write(b'%x\r\n%s\r\n' % (len(chunk), chunk))
            self.wfile.write(b'0\r\n\r\n')
        elif p == '/stall':
            self.head(200, [('Content-Length', '100')])
            self.wfile.write(b'x' * 10)
            self.wfile.flush()
            time.sleep(60)
        elif p == '/silent':
            time.sleep(60)
        elif p == '/lying-length':
            self.head(200, [('Content-Length', str(4 << 30))])
            self.wfile.write(b'0123456789')
            self.close_connection = True
        elif p == '/short':
            self.head(200, [('Content-Length', '100')])
            self.wfile.write(b'y' * 50)
            self.close_connection = True
        elif p.startswith('/redirect/'):
            n = int(p[len('/redirect/'):])
            self.redirect('/redirect/%d' % (n - 1) if n > 0 else '/files/index.json')
        elif p.startswith('/to-http/'):
            self.redirect('http://127.0.0.1:%d/files/%s' % (PORTS['http'], p[len('/to-http/'):]))
        elif p.startswith('/to-https/'):
            self.redirect('https://127.0.0.1:%d/files/%s' % (PORTS['https'], p[len('/to-https/'):]))
        else:
            self.head(400, [('Content-Length', '0')])


def serve(server):
    server.daemon_threads = True
    server.serve_forever()


def main():
    make_certificates()
    plain = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    tls = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(FOLDER, 'server.pem'), os.path.join(FOLDER, 'server.key'))
    tls.socket = context.wrap_socket(tls.socket, server_side=True)
    PORTS['http'] = plain.server_address[1]
    PORTS['https'] = tls.server_address[1]
    for server in (plain, tls):
        threading.Thread(target=serve, args=(server,), daemon=True).start()
    print('READY %d %d %s' % (PORTS['http'], PORTS['https'], os.path.join(FOLDER, 'ca.pem')), flush=True)
    sys.stdin.read()
    os._exit(0)


if __name__ == '__main__':
    main()
