#!/usr/bin/env python3
"""Serves the browser edition (build-web/) on 127.0.0.1: gzip for those who
accept it, wasm as application/wasm (so that it compiles as it streams in),
and cache headers: the page and the programs are checked again on every
load (no-cache, with Last-Modified), the stills kept for an hour.
  web_serve.py FOLDER PORT"""
import gzip
import http.server
import io
import os
import sys

folder, port = sys.argv[1], int(sys.argv[2])
compressed = {'.html', '.js', '.css', '.wasm', '.ico'}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript'}

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)

    def end_headers(self):
        path = self.translate_path(self.path)
        self.send_header('Cache-Control', 'public, max-age=3600' if path.endswith('.png') else 'no-cache')
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        wants = 'gzip' in self.headers.get('Accept-Encoding', '')
        if not wants or os.path.splitext(path)[1] not in compressed or not os.path.isfile(path):
            return super().send_head()
        stat = os.stat(path)
        since = self.headers.get('If-Modified-Since')
        modified = self.date_time_string(int(stat.st_mtime))
        if since == modified:
            self.send_response(304)
            self.end_headers()
            return None
        with open(path, 'rb') as file:
            body = gzip.compress(file.read(), 6)
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Last-Modified', modified)
        self.end_headers()
        return io.BytesIO(body)


with http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler) as server:
    server.serve_forever()
